#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. As root it runs
# apt-get; otherwise it prints the exact command and stops.
set -euo pipefail

packages=(cmake ninja-build make g++ gcc libgtest-dev gperf bison python3 clang libclang-rt-14-dev
          pkg-config zlib1g-dev libisal-dev valgrind
          python3-numpy python3-pytest   # the Python package and its tests, for /usr/bin/python3
          python3-distributed            # its test of checks spread over a local Dask cluster
          python3-venv python3-setuptools python3-wheel  # the package installed by the install test
          python3-matplotlib python3-html5lib python3-pil  # the report's plots; its tests' parser and image reader
          chromium)                      # the report's test in a headless browser

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Install them with:"
  echo "  sudo apt-get install -y ${missing[*]}"
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get install -y "${missing[@]}" || { apt-get update && apt-get install -y "${missing[@]}"; }
