#!/usr/bin/env bash
# Installs the build and test prerequisites on Debian when any is missing.
# libcups2-dev lets print jobs go to CUPS with every step checked; the tests
# start a CUPS scheduler of their own (cups-daemon, with cups-client's lpadmin
# and cupsreject), never the machine's.
# clang-format-14 and clang-tidy-14 check the sources before the tests run.
# libacl1-dev and libattr1-dev let a replaced file keep its ACL and extended
# attributes; the tests read and set them with acl's and attr's commands.
# e2fsprogs makes the small ext4 disks of the file tests.
set -euo pipefail
packages=(cmake g++ make qt6-base-dev qt6-base-dev-tools libgl-dev libgtest-dev libbenchmark-dev
          binutils-mingw-w64-x86-64 poppler-utils fonts-dejavu-core
          libcups2-dev cups-daemon cups-client clang-format-14 clang-tidy-14
          libacl1-dev libattr1-dev acl attr e2fsprogs)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
