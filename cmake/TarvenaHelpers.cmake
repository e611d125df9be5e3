# Small helpers shared by the folders' CMakeLists.

# An engine library must not link any Qt target: physics compiles and tests without a display.
function(tarvena_check_engines_qt_free)
  foreach(lib IN LISTS ARGN)
    if(TARGET ${lib})
      get_target_property(deps ${lib} LINK_LIBRARIES)
      if(deps)
        foreach(dep IN LISTS deps)
          if(dep MATCHES "^Qt" OR dep MATCHES "tarvena_.*ui$" OR dep MATCHES "tarvena_charts")
            message(FATAL_ERROR "engine library ${lib} links ${dep}; engines must stay free of Qt")
          endif()
        endforeach()
      endif()
    endif()
  endforeach()
endfunction()

# tarvena_add_test(NAME name SOURCES a.cpp b.cpp LIBS lib1 lib2 LABELS unit [GUI])
# One GoogleTest executable, registered with ctest test by test. GUI tests run on the
# offscreen platform so that no display is needed.
function(tarvena_add_test)
  cmake_parse_arguments(T "GUI" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${T_NAME} PRIVATE
    TARVENA_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    TARVENA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # Several variables in one ENVIRONMENT value: the list separator must survive being passed on.
  set(env "LC_ALL=C")
  if(T_GUI)
    string(APPEND env "\\;QT_QPA_PLATFORM=offscreen")
  endif()
  gtest_discover_tests(${T_NAME}
    PROPERTIES LABELS "${T_LABELS}" ENVIRONMENT "${env}"
    DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE PRE_TEST)
endfunction()
