# The transfer and updater tests run small HTTPS servers inside the test process; only the tests
# link OpenSSL (the host itself reaches TLS through libcurl). The test target is created after
# these parts are included, so the link is added once the directory is complete.
find_package(OpenSSL REQUIRED)
function(murmika_link_services_test_deps)
  if(TARGET murmika_host_tests)
    target_link_libraries(murmika_host_tests PRIVATE OpenSSL::SSL OpenSSL::Crypto)
  endif()
endfunction()
cmake_language(DEFER CALL murmika_link_services_test_deps)
