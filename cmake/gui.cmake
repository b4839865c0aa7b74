# The program: the drawing half of the application over the core libraries.
find_package(PkgConfig REQUIRED)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui stb)
pkg_check_modules(GLFW REQUIRED IMPORTED_TARGET glfw3)
find_package(OpenGL REQUIRED)
find_package(X11 REQUIRED)

set(IMGUI_BACKENDS /usr/share/doc/libimgui-dev/examples/backends)
add_library(imgui_backends STATIC ${IMGUI_BACKENDS}/imgui_impl_glfw.cpp
                                  ${IMGUI_BACKENDS}/imgui_impl_opengl3.cpp)
target_include_directories(imgui_backends PUBLIC /usr/include/imgui/backends)
target_link_libraries(imgui_backends PUBLIC PkgConfig::IMGUI PkgConfig::GLFW OpenGL::GL ${CMAKE_DL_LIBS})
# The OpenGL loader bundled with the back end indexes one past its table (harmless inside its union,
# but reported by the bounds checker), so the third-party back ends are built without UBSan.
target_compile_options(imgui_backends PRIVATE -w -fno-sanitize=undefined)

# The OpenGL half of the 3D view, shared by the program and the tests and benchmarks that render it.
file(GLOB preview_gl_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/preview/*_gui.cpp)
add_library(brovane_preview_gl STATIC ${preview_gl_sources})
target_link_libraries(brovane_preview_gl PUBLIC brovane_preview imgui_backends)

file(GLOB gui_sources CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/src/app/main.cpp
     ${CMAKE_SOURCE_DIR}/src/*/*_gui.cpp
     ${CMAKE_SOURCE_DIR}/src/ui/*.cpp)
list(REMOVE_ITEM gui_sources ${preview_gl_sources})
set(icon_source ${CMAKE_BINARY_DIR}/generated/app_icon_png.cpp)
add_custom_command(OUTPUT ${icon_source}
                   COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_SOURCE_DIR}/assets/brovane-control.png
                           -DOUTPUT=${icon_source} -DSYMBOL=kAppIconPng -P ${CMAKE_SOURCE_DIR}/cmake/embed_file.cmake
                   DEPENDS ${CMAKE_SOURCE_DIR}/assets/brovane-control.png ${CMAKE_SOURCE_DIR}/cmake/embed_file.cmake)
add_executable(brovane-control ${gui_sources} ${icon_source})
target_link_libraries(brovane-control PRIVATE brovane_core brovane_preview_gl imgui_backends X11::X11)
install(TARGETS brovane-control RUNTIME DESTINATION bin)
install(FILES ${CMAKE_SOURCE_DIR}/assets/brovane-control.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/assets/brovane-control.png DESTINATION share/icons/hicolor/64x64/apps)
