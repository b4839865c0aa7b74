# What `cmake --install` puts beside the program, and so what the Debian package holds: the desktop
# entry, icons, AppStream metainfo, the G-code MIME type, the serial adapter access rule and the
# manual pages (gzipped with no timestamp, as Debian wants them).
include(GNUInstallDirs)

set(assets ${CMAKE_SOURCE_DIR}/assets)
set(generated ${CMAKE_BINARY_DIR}/generated/desktop)
set(PROJECT_VERSION ${PROJECT_VERSION})
set(RELEASE_DATE ${BROVANE_RELEASE_DATE})
configure_file(${assets}/com.brovane.control.metainfo.xml ${generated}/com.brovane.control.metainfo.xml @ONLY)

set(manual_pages "")
foreach(page brovane-control brovane-virtual-grbl)
  configure_file(${assets}/${page}.1 ${generated}/${page}.1 @ONLY)
  add_custom_command(OUTPUT ${generated}/${page}.1.gz
                     COMMAND gzip -9 -n -c ${generated}/${page}.1 > ${generated}/${page}.1.gz
                     DEPENDS ${generated}/${page}.1)
  list(APPEND manual_pages ${generated}/${page}.1.gz)
endforeach()
add_custom_target(manual_pages ALL DEPENDS ${manual_pages})

install(FILES ${assets}/brovane-control.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${assets}/brovane-control.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps)
foreach(size 16 24 32 48 128)
  install(FILES ${assets}/icons/${size}x${size}/brovane-control.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${generated}/com.brovane.control.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${assets}/brovane-control-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME brovane-control.xml)
install(FILES ${assets}/70-brovane-control.rules DESTINATION lib/udev/rules.d)
install(FILES ${manual_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
