# Install rules for what a game's build uses besides the tools (whose own
# install() lines are in tools/*/CMakeLists.txt): the type headers that the
# generated C files include, a man page for each tool, the CMake package
# "Tarn" with tarn_add_assets(), and the Makefile fragment share/tarn/tarn.mk
# with the same conversions for builds that use Make alone, and the licence
# in share/doc/tarn, which must travel with every copy.
#
# The package lives in share/cmake/Tarn, not lib/: the tools run on the
# machine that builds the game, and a game's build cross-compiling for the
# handheld searches lib/<its target architecture>, but share/ on every host.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The tools' install() lines put them into bin; the package finds them there.
set(TARN_TOOLS_DIR bin)
set(TARN_PACKAGE_DIR ${CMAKE_INSTALL_DATADIR}/cmake/Tarn)

set(TARN_INSTALLED_TOOLS)
foreach(tool TarnComp Bmp2Tarn TarnUnpack tarn)
  if(TARGET ${tool})
    list(APPEND TARN_INSTALLED_TOOLS ${tool})
    install(FILES ${PROJECT_SOURCE_DIR}/man/${tool}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()
if(TARGET tarn)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/tarn.mk DESTINATION ${CMAKE_INSTALL_DATADIR}/tarn)
endif()

# CMAKE_INSTALL_DOCDIR would follow the project name, Tarn; the folder is
# named as the tool and the Makefile fragment are.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tarn)

install(FILES ${PROJECT_SOURCE_DIR}/include/TarnTypes.h ${PROJECT_SOURCE_DIR}/include/LumoTypes.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(TARN_HOST_EXECUTABLE_SUFFIX "${CMAKE_EXECUTABLE_SUFFIX}")
configure_package_config_file(
  ${CMAKE_CURRENT_LIST_DIR}/TarnConfig.cmake.in ${PROJECT_BINARY_DIR}/package/TarnConfig.cmake
  INSTALL_DESTINATION ${TARN_PACKAGE_DIR}
  PATH_VARS TARN_TOOLS_DIR CMAKE_INSTALL_INCLUDEDIR)
# The tools are host programs, used by builds for any target: no check of
# the pointer size, which would refuse a cross build for the handheld.
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/package/TarnConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES ${PROJECT_BINARY_DIR}/package/TarnConfig.cmake
              ${PROJECT_BINARY_DIR}/package/TarnConfigVersion.cmake
              ${CMAKE_CURRENT_LIST_DIR}/TarnAssets.cmake
              ${CMAKE_CURRENT_LIST_DIR}/tarn_aligned_asset.c.in
        DESTINATION ${TARN_PACKAGE_DIR})
