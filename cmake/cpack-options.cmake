# Read by cpack for each generator it runs. A Debian package takes its one-line synopsis from the
# first line of its component's description, so the project-wide summary must not be put above it.
#
# SPDX-License-Identifier: MIT
if(CPACK_GENERATOR STREQUAL "DEB")
    unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
endif()
