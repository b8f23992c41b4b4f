# SPDX-FileCopyrightText: The rxtools authors
# SPDX-License-Identifier: MIT
################################################################################
#
# rxtools
#
################################################################################

RXTOOLS_VERSION = 1.0.0
RXTOOLS_SOURCE = rxtools-$(RXTOOLS_VERSION).tar.gz
# Where you keep the source tarball that tools/dist.sh makes (or put it in
# $(BR2_DL_DIR)/rxtools/, where Buildroot looks first).
RXTOOLS_SITE = file://$(TOPDIR)/../rxtools/build/dist
RXTOOLS_LICENSE = MIT
RXTOOLS_LICENSE_FILES = LICENSE
RXTOOLS_CONF_OPTS = -DBUILD_TESTING=OFF

$(eval $(cmake-package))
