:L
GOTO L
