# The exact reference rasterizer, shared by the raster tests and the canvas
# fuzzer; included by both, defined once.
if(NOT TARGET soramika_reference_raster)
  add_library(soramika_reference_raster STATIC ${CMAKE_CURRENT_LIST_DIR}/ReferenceRaster.cpp)
  target_link_libraries(soramika_reference_raster PUBLIC soramika_platform)
endif()
