# Harness sources (key scripts, screen capture) are added here.
