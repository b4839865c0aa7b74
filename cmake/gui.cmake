# The program: the drawing half of the application over the core libraries.
find_package(PkgConfig REQUIRED)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui stb)
pkg_check_modules(GLFW REQUIRED IMPORTED_TARGET glfw3)
# sd-bus, for the desktop portal's open and save dialogs.
pkg_check_modules(SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)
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

# Everything that draws, except the entry point, builds as one library so the UI test bench can run the
# program's own drawing code in a headless interface context. The 3D view's maths and geometry are the
# core library brovane_preview; its OpenGL half is src/preview/*_gui.cpp.
file(GLOB_RECURSE gui_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/ui/*.cpp)
file(GLOB gui_part_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*/*_gui.cpp)
set(icon_source ${CMAKE_BINARY_DIR}/generated/app_icon_png.cpp)
add_custom_command(OUTPUT ${icon_source}
                   COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_SOURCE_DIR}/assets/brovane-control.png
                           -DOUTPUT=${icon_source} -DSYMBOL=kAppIconPng -P ${CMAKE_SOURCE_DIR}/cmake/embed_file.cmake
                   DEPENDS ${CMAKE_SOURCE_DIR}/assets/brovane-control.png ${CMAKE_SOURCE_DIR}/cmake/embed_file.cmake)
list(APPEND gui_sources ${gui_part_sources} ${icon_source})
add_library(brovane_gui STATIC ${gui_sources})
target_link_libraries(brovane_gui PUBLIC brovane_core imgui_backends X11::X11 X11::Xext PkgConfig::SYSTEMD)

add_executable(brovane-control ${CMAKE_SOURCE_DIR}/src/app/main.cpp)
target_link_libraries(brovane-control PRIVATE brovane_gui)
install(TARGETS brovane-control RUNTIME DESTINATION bin)
include(${CMAKE_SOURCE_DIR}/cmake/desktop_install.cmake)
