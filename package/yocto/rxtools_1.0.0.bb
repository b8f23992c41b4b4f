# SPDX-FileCopyrightText: The rxtools authors
# SPDX-License-Identifier: MIT
SUMMARY = "Progress bar, boot picture and table versions for a TV receiver"
DESCRIPTION = "runbar, splash and verdump for a digital TV receiver with a \
720x576 frame buffer at /dev/fb0: a shell job's progress as a bar on the \
screen, the boot picture, and the stored table versions per service."
SECTION = "utils"
LICENSE = "MIT"
LIC_FILES_CHKSUM = "file://LICENSE;md5=86bec22f8eb26c0ae009beaeb577e1af"

# The source tarball that tools/dist.sh makes, in files/ beside this recipe.
SRC_URI = "file://rxtools-${PV}.tar.gz"
S = "${WORKDIR}/rxtools-${PV}"

inherit cmake

EXTRA_OECMAKE = "-DBUILD_TESTING=OFF"
