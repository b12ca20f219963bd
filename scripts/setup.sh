#!/usr/bin/env bash
# Installs the Debian packages the build, the application and the tests need, if any is missing.
set -euo pipefail
# Qt SVG (libqt6svg6): the test of the icon against its SVG.
"$(dirname "$0")/install-packages.sh" setup g++ lld cmake ninja-build pkg-config qt6-base-dev \
    qt6-qpa-plugins libgl-dev libgtest-dev libgmock-dev libbenchmark-dev fonts-dejavu-core \
    fonts-liberation2 libqt6svg6 dpkg-dev desktop-file-utils
