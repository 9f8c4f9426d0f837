# Installation: the library (with its SONAME), the public header, the
# dravik and descgen programs, a pkg-config file and a CMake package
# (find_package(dravik64) gives the imported target dravik64::dravik64).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS dravik64 EXPORT dravik64Targets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS dravik descgen RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# An installed program finds the installed library beside it, wherever the
# tree is put: its run path is the library folder relative to its own.
file(RELATIVE_PATH DRAVIK_BIN_TO_LIB ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
set_target_properties(dravik PROPERTIES INSTALL_RPATH "$ORIGIN/${DRAVIK_BIN_TO_LIB}")

set(DRAVIK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/dravik64)
install(EXPORT dravik64Targets NAMESPACE dravik64:: DESTINATION ${DRAVIK_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/dravik64Config.cmake.in
                              ${PROJECT_BINARY_DIR}/dravik64Config.cmake
                              INSTALL_DESTINATION ${DRAVIK_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/dravik64ConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/dravik64Config.cmake
              ${PROJECT_BINARY_DIR}/dravik64ConfigVersion.cmake
        DESTINATION ${DRAVIK_CMAKE_DIR})

# pkg-config: the file finds the prefix from its own place (pcfiledir), so
# that an installed tree can be moved and cmake --install --prefix works.
string(REPLACE "/" ";" pc_segments "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
set(DRAVIK_PC_TO_PREFIX "")
foreach(segment IN LISTS pc_segments)
  string(APPEND DRAVIK_PC_TO_PREFIX "/..")
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/cmake/dravik64.pc.in ${PROJECT_BINARY_DIR}/dravik64.pc
               @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/dravik64.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
