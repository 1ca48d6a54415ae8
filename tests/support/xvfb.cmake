# The private-Xvfb helper of the X tests (window system, display, editor)
# and of the benchmarks that drive a server; keys and clicks go in through
# XTest, in the test process. No gtest in it, so the benchmarks link the
# same library, in a build with or without the tests.
if(NOT TARGET zvx_xvfb)
  zvx_include_root(xvfb_root xvfb tests)
  add_library(zvx_xvfb STATIC ${CMAKE_CURRENT_LIST_DIR}/xvfb.cpp ${CMAKE_CURRENT_LIST_DIR}/fake_input.cpp)
  target_include_directories(zvx_xvfb PUBLIC ${xvfb_root})
  target_link_libraries(zvx_xvfb PUBLIC zvx_xlib zvx_xtst)
  # Xlib's internal header (for an error hook on one connection) defines
  # macros no other file should meet.
  set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/fake_input.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endif()
