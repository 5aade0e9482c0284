# The resources linked into every program: tools/res/draw_images draws the
# icons and pictures at build time, scripts/res-compile.py turns resources/ and
# those images into one C++ source, compiled into wd_resources.

find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_package(Qt6 REQUIRED COMPONENTS Gui)

# The image generator is a build tool: built without the sanitizers, so that a
# sanitizer build can run it and draws the very same bytes.
add_executable(wd_draw_images tools/res/draw_images_main.cpp tools/res/draw_images.cpp)
target_include_directories(wd_draw_images PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(wd_draw_images PRIVATE Qt6::Gui)
set_property(TARGET wd_draw_images PROPERTY COMPILE_OPTIONS ${WD_WARNING_OPTIONS})
set_property(TARGET wd_draw_images PROPERTY LINK_OPTIONS "")

set(WD_IMAGES_DIR ${CMAKE_BINARY_DIR}/generated/res/images)
set(WD_IMAGES_STAMP ${WD_IMAGES_DIR}/images.stamp)
add_custom_command(
  OUTPUT ${WD_IMAGES_STAMP}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:wd_draw_images> ${WD_IMAGES_DIR}
          ${CMAKE_BINARY_DIR}/generated/res/contact-sheet.png
  COMMAND ${CMAKE_COMMAND} -E touch ${WD_IMAGES_STAMP}
  DEPENDS wd_draw_images
  COMMENT "Drawing the icons and pictures"
  VERBATIM)

set(WD_RES_COMPILER ${PROJECT_SOURCE_DIR}/scripts/res-compile.py)
set(WD_LINKED_RESOURCES ${CMAKE_BINARY_DIR}/generated/res/linked_resources.cpp)
file(GLOB_RECURSE resource_inputs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/*)
add_custom_command(
  OUTPUT ${WD_LINKED_RESOURCES}
  COMMAND ${Python3_EXECUTABLE} ${WD_RES_COMPILER} --resources ${PROJECT_SOURCE_DIR}/resources
          --images ${WD_IMAGES_DIR} --product-version ${PROJECT_VERSION} --out ${WD_LINKED_RESOURCES}
  DEPENDS ${WD_RES_COMPILER} ${resource_inputs} ${WD_IMAGES_STAMP}
  COMMENT "Compiling the resources"
  VERBATIM)

add_library(wd_resources STATIC ${WD_LINKED_RESOURCES})
target_include_directories(wd_resources PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(wd_platform PUBLIC wd_resources)

# wd_program_resources(target name strings): links target with the resource
# set of a program whose numbered strings are its own (the file strings): the
# generated source defines the linked set in place of wd_resources' one.
function(wd_program_resources target name strings)
  set(source ${CMAKE_BINARY_DIR}/generated/res/${name}_resources.cpp)
  if(NOT TARGET wd_resources_${name})
    add_custom_command(
      OUTPUT ${source}
      COMMAND ${Python3_EXECUTABLE} ${WD_RES_COMPILER} --resources ${PROJECT_SOURCE_DIR}/resources
              --images ${WD_IMAGES_DIR} --strings ${strings} --product-version ${PROJECT_VERSION} --out ${source}
      DEPENDS ${WD_RES_COMPILER} ${resource_inputs} ${WD_IMAGES_STAMP}
      COMMENT "Compiling the resources of ${name}"
      VERBATIM)
    add_library(wd_resources_${name} OBJECT ${source})
    target_include_directories(wd_resources_${name} PRIVATE ${PROJECT_SOURCE_DIR})
  endif()
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:wd_resources_${name}>)
endfunction()
