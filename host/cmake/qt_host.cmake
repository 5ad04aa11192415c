# The desktop executable build/host/murmika: the Qt platform layer, the embedded client
# documents and the bridge script. Skipped for core-only (e.g. sanitizer) builds.
if(MURMIKA_CORE_ONLY)
  return()
endif()

find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network DBus Quick WebEngineCore
                                         WebEngineWidgets WebChannel)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)

# Build tool: compresses the client build into a generated table.
add_executable(murmika_embed_documents ${CMAKE_CURRENT_SOURCE_DIR}/tools/embed_documents.cpp)
target_link_libraries(murmika_embed_documents PRIVATE PkgConfig::BROTLI)

set(MURMIKA_CLIENT_DIST "${CMAKE_CURRENT_SOURCE_DIR}/../client/dist" CACHE PATH
    "The client build embedded into the host")
set(MURMIKA_DOCUMENTS_DIR ${CMAKE_CURRENT_BINARY_DIR}/embedded)
# CONFIGURE_DEPENDS: a client rebuild with new hashed file names re-runs the table generation.
file(GLOB_RECURSE MURMIKA_CLIENT_FILES CONFIGURE_DEPENDS ${MURMIKA_CLIENT_DIST}/*)
add_custom_command(
  OUTPUT ${MURMIKA_DOCUMENTS_DIR}/embedded_documents.cpp
  COMMAND murmika_embed_documents ${MURMIKA_CLIENT_DIST} ${MURMIKA_DOCUMENTS_DIR}
  DEPENDS murmika_embed_documents ${MURMIKA_CLIENT_FILES}
  COMMENT "Embedding the client documents"
  VERBATIM)

file(GLOB_RECURSE MURMIKA_QT_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/qt/*.cpp)
add_executable(murmika
  ${CMAKE_CURRENT_SOURCE_DIR}/src/main.cpp
  ${MURMIKA_QT_SOURCES}
  ${MURMIKA_DOCUMENTS_DIR}/embedded_documents.cpp)
set_target_properties(murmika PROPERTIES AUTOMOC ON OUTPUT_NAME murmika
                                         RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
# Qt's `emit` keyword would clash with the core's EventEmitter::emit.
target_compile_definitions(murmika PRIVATE QT_NO_KEYWORDS)
target_link_libraries(murmika PRIVATE murmika_core Qt6::Widgets Qt6::Network Qt6::DBus Qt6::Quick
                                      Qt6::WebEngineWidgets Qt6::WebChannel PkgConfig::XCB)
qt_add_resources(murmika murmika_shell
  PREFIX /murmika
  BASE ${CMAKE_CURRENT_SOURCE_DIR}
  FILES icons/32x32.png icons/128x128.png)
qt_add_resources(murmika murmika_bridge
  PREFIX /murmika
  BASE ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/qt
  FILES ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/qt/script_bridge.js)

# The Qt runtime the program runs on: Qt 6.11 with its current web engine, unpacked by
# scripts/setup into the machine's tool cache and linked as build/tools/qt-runtime. The program is
# compiled against the system's Qt 6.4 headers (public API only; Qt 6 keeps binary compatibility
# with later 6.x libraries) and finds the runtime through its run path: here the cache's absolute
# path, so copies of the program elsewhere on this machine run too; a release points it at the
# runtime packed beside it (scripts/release). "system" runs on the Qt it was compiled against.
set(MURMIKA_QT_RUNTIME "${CMAKE_CURRENT_SOURCE_DIR}/../build/tools/qt-runtime" CACHE STRING
    "Folder of the Qt runtime the host runs on, or 'system'")
set(MURMIKA_QT_RUNTIME_LIB "")
if(NOT MURMIKA_QT_RUNTIME STREQUAL "system")
  file(REAL_PATH "${MURMIKA_QT_RUNTIME}" murmika_qt_runtime_dir)
  if(NOT EXISTS "${murmika_qt_runtime_dir}/lib/libQt6WebEngineCore.so.6")
    message(FATAL_ERROR "No Qt runtime in ${MURMIKA_QT_RUNTIME}: run 'make setup' "
                        "(or configure with -DMURMIKA_QT_RUNTIME=system)")
  endif()
  set(MURMIKA_QT_RUNTIME_LIB "${murmika_qt_runtime_dir}/lib")
  # The linker follows the run path to check the libraries' own dependencies; those must be the
  # Qt the program is compiled against, so the system's Qt folder goes first for that check.
  get_target_property(murmika_qt_core_file Qt6::Core LOCATION)
  get_filename_component(murmika_system_qt_lib "${murmika_qt_core_file}" DIRECTORY)
  set(MURMIKA_QT_RUNTIME_LINK_OPTIONS "LINKER:-rpath-link,${murmika_system_qt_lib}")
  set_target_properties(murmika PROPERTIES BUILD_RPATH "${MURMIKA_QT_RUNTIME_LIB}")
  target_link_options(murmika PRIVATE ${MURMIKA_QT_RUNTIME_LINK_OPTIONS})
endif()

# Test tool: a stand-in desktop portal (GlobalShortcuts) for the Wayland end-to-end test.
add_executable(murmika_fake_desktop_portal ${CMAKE_CURRENT_SOURCE_DIR}/tools/fake_desktop_portal.cpp)
target_link_libraries(murmika_fake_desktop_portal PRIVATE Qt6::DBus)
if(MURMIKA_QT_RUNTIME_LIB)
  set_target_properties(murmika_fake_desktop_portal PROPERTIES BUILD_RPATH "${MURMIKA_QT_RUNTIME_LIB}")
  target_link_options(murmika_fake_desktop_portal PRIVATE ${MURMIKA_QT_RUNTIME_LINK_OPTIONS})
endif()

# Link checks of the program: a private Qt symbol would tie it to the exact Qt it was compiled
# against, and every Qt library must come from the runtime, none from the system's Qt.
add_test(NAME host_links_public_qt_api_only
         COMMAND sh -c "! nm -D --undefined-only \"$1\" | grep Qt_6_PRIVATE_API" sh
                 $<TARGET_FILE:murmika>)
if(MURMIKA_QT_RUNTIME_LIB)
  add_test(NAME host_loads_qt_from_its_runtime
           COMMAND sh -c "ldd \"$1\" | grep -q \"libQt6WebEngineCore.so.6 => $2/\" && ! ldd \"$1\" | grep 'libQt6' | grep -v \"=> $2/\"" sh
                   $<TARGET_FILE:murmika> ${MURMIKA_QT_RUNTIME_LIB})
endif()
