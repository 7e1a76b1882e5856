# Installed tree and Debian package.
#
#   bin/                               every program of KAVO_PROGRAMS that this build has; the
#                                      front ends start the despikers, heights programs and
#                                      analyses from the folder they run from (the default of
#                                      the tool_dir and analysis_dir settings)
#   share/kavo-toolkit/pixmaps/NAME/   pixmap folders of the window programs (setting pixmap_dir)
#   share/kavo-toolkit/examples/       the bundled tracer study and its run script
#   share/applications, share/icons    desktop entries and icons of morv and morv2
#   share/man/man1/                    every page man/*.1 of the source tree
#   share/doc/kavo-toolkit/            README, LICENSE, CHANGELOG
# No path of the installed tree is compiled in: the programs find their data from their own
# folder, so `cmake --install build --prefix P` gives a working tree for any P.

set(KAVO_BUILT_PROGRAMS "")
foreach(prog ${KAVO_PROGRAMS})
  if(TARGET ${prog})
    install(TARGETS ${prog} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    list(APPEND KAVO_BUILT_PROGRAMS ${prog})
  endif()
endforeach()

# Pixmap folders: one per window program, named as the programs add them to their search path.
set(KAVO_PIXMAP_FOLDERS MORV morv2 Nivello)
set(KAVO_PIXMAP_FILES_MORV data/icons/morv.svg)
set(KAVO_PIXMAP_FILES_morv2 data/icons/morv2.svg)
set(KAVO_PIXMAP_FILES_Nivello data/icons/nivello.svg)
foreach(folder ${KAVO_PIXMAP_FOLDERS})
  install(FILES ${KAVO_PIXMAP_FILES_${folder}} DESTINATION ${KAVO_DATA_SUBDIR}/pixmaps/${folder})
  # The same layout in the build tree (build/bin/../share/...).
  file(COPY ${KAVO_PIXMAP_FILES_${folder}}
       DESTINATION ${CMAKE_BINARY_DIR}/${KAVO_DATA_SUBDIR}/pixmaps/${folder})
endforeach()

if(KAVO_GUI)
  foreach(prog morv morv2)
    install(FILES data/${prog}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES data/icons/${prog}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  endforeach()
endif()

install(DIRECTORY examples/ DESTINATION ${KAVO_DATA_SUBDIR}/examples USE_SOURCE_PERMISSIONS)

# Manual pages: every man/*.1; a new program only adds its page.
file(GLOB KAVO_MAN_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/man/*.1)
install(FILES ${KAVO_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES README.md LICENSE CHANGELOG.md CONTRIBUTING.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kavo-toolkit)

# cpack -G DEB (run in the build folder) makes kavo-toolkit_VERSION_ARCH.deb.
set(CPACK_PACKAGE_NAME kavo-toolkit)
set(CPACK_PACKAGE_VENDOR "the kavo toolkit authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Tracer transport model kavo and ADV campaign programs for stream hydraulics")
set(CPACK_PACKAGE_DESCRIPTION
    "kavo simulates solute transport in streams with transient storage and estimates reach
parameters with its own weighted nonlinear least-squares engine. The campaign programs
(morv, morv2, spiko, spiko2, hoehe, hoehe2, nivello) and the analyses process acoustic
Doppler velocimeter measurements of a field campaign.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "the kavo toolkit authors <kavo-toolkit@invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6, libstdc++6, libgcc-s1, libglib2.0-0, libfftw3-double3, gnuplot-x11 | gnuplot-nox | gnuplot-qt")
if(KAVO_GUI)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libgtk2.0-0")
endif()
include(CPack)
