#!/bin/sh
# Installs the Debian packages the program needs; with --tests also what the
# test suite needs. Skips everything already present, so it is cheap to rerun.
set -eu

RUNTIME="cmake ninja-build g++ pkg-config
 qtbase5-dev qtbase5-private-dev qtdeclarative5-dev qtdeclarative5-private-dev
 qtdeclarative5-dev-tools qml-module-qtquick2 qml-module-qtquick-window2
 qml-module-qtquick-localstorage qml-module-qtquick-xmllistmodel
 qml-module-qtgraphicaleffects qml-module-qttest
 qml-module-qt-labs-folderlistmodel libqt5svg5-dev
 libqt5sql5-sqlite qttools5-dev-tools qttools5-dev qtpim5-dev qml-module-qtcontacts
 qml-module-qtquick-particles2
 libqt5xmlpatterns5-dev libqt5opengl5-dev
 libre-dev librem-dev portaudio19-dev libspeex-dev libspeexdsp-dev
 libasound2-dev libbcg729-dev libgsm1-dev libsodium-dev libx11-dev libasound2-plugins
 fonts-wqy-microhei"

TESTS="libgtest-dev libgmock-dev xvfb xauth libgl1-mesa-dri trayer xcompmgr
 xdotool x11-utils imagemagick sip-tester kamailio python3 procps iproute2
 pulseaudio pulseaudio-utils linphone-cli"

pkgs="$RUNTIME"
[ "${1:-}" = "--tests" ] && pkgs="$pkgs $TESTS"

missing=""
for p in $pkgs; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

[ -z "$missing" ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing:$missing"
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends $missing
