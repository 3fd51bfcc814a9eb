#!/bin/sh
# The call views' shadows drawn by the raster renderer and through OpenGL
# (Mesa's llvmpipe under the test's Xvfb): the first run saves its pictures,
# the second compares its own with them.
# usage: shadow_paths.sh QMLTESTS QMLFILE
set -eu
qmltests=$1
input=$2
ZK_SHADOW_DIR="${ZK_TEST_TMP:?run through testenv.sh}"
export ZK_SHADOW_DIR
QT_QUICK_BACKEND=software "$qmltests" -fakeweb -input "$input"
QT_QUICK_BACKEND= QT_XCB_GL_INTEGRATION=xcb_glx "$qmltests" -fakeweb -input "$input"
