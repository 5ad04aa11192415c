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

# Test tool: a stand-in desktop portal (GlobalShortcuts) for the Wayland end-to-end test.
add_executable(murmika_fake_desktop_portal ${CMAKE_CURRENT_SOURCE_DIR}/tools/fake_desktop_portal.cpp)
target_link_libraries(murmika_fake_desktop_portal PRIVATE Qt6::DBus)
