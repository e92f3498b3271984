# What `cmake --install BUILD --prefix P` puts in place, and the Debian
# package `make package` makes of it (CPack):
#   P/bin/             the engine and the tools a game author or player runs
#   P/share/doc/kivra/ README.md, the kvasm text form and the licence notices
# Build-time generators (catalog_codegen), test fixtures, benchmarks and fuzz
# targets stay in the build tree.
include(GNUInstallDirs)

# kvsounds and kvmovie make the demo game's sounds and movie, which
# scripts/run-demo needs to build the demo from an installed set of tools.
set(kivra_programs kivra kvbundle kvasm kvdis kvpack kvkcg kvframes kvsounds kvmovie)
set(KIVRA_INSTALLED_TARGETS)
foreach(program IN LISTS kivra_programs)
  if(TARGET ${program})
    list(APPEND KIVRA_INSTALLED_TARGETS ${program})
  endif()
endforeach()
# Every library the programs link lies in a system folder, so CMake leaves no
# RPATH in the installed files; an empty install RPATH keeps it that way.
set_target_properties(${KIVRA_INSTALLED_TARGETS} PROPERTIES INSTALL_RPATH "")
install(TARGETS ${KIVRA_INSTALLED_TARGETS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES tools/kvasm/FORMAT.md DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME kvasm-format.md)
install(FILES cmake/licence-notices.txt DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)

# The package: its Depends are what dpkg-shlibdeps finds the installed
# programs linked against (dpkg-dev and file: `scripts/install-deps package`).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kivra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "KIVRA developers")
set(CPACK_PACKAGE_CONTACT "KIVRA developers <kivra@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "run-time engine for visual-novel games, with its authoring tools")
set(CPACK_PACKAGE_DESCRIPTION
  "KIVRA runs visual-novel games compiled into .kbn files and .kpf packs, in a\nwindow through SDL2 or headless. The package also holds the assembler (kvasm),\nthe disassembler (kvdis), the pack tool (kvpack, kvbundle) and the picture,\nframe archive, sound and movie writers.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded or started at run time, never linked: GTK 3 for dialogs (dlopen),
# zenity for message boxes, the IPA fonts the Japanese faces map to, Mesa's
# drivers for GPU drawing, xdg-open for the error dialog's editor.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgtk-3-0, fonts-ipafont-gothic, fonts-ipafont-mincho, libgl1-mesa-dri")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "zenity, xdg-utils")
include(CPack)
