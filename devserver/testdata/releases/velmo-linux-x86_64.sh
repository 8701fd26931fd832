#!/bin/sh
# Test update package of the development server. It installs nothing; it only
# proves that a downloaded, verified package runs.
echo "Brask Velmo test package ${VELMO_TEST_PACKAGE_VERSION:-0.5.0}"
exit 0
