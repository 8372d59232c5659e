#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test the project.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends \
  build-essential cmake ninja-build libgtest-dev libgmock-dev libbenchmark-dev \
  fasm dosbox tmux lhasa jlha-utils default-jdk-headless clang libclang-rt-14-dev \
  libx86emu-dev zlib1g-dev libpng-dev console-data
