# Turns a folder of PNG files into a C++ source of one resource bundle: a table of sizes, a table of
# names and one blob of the files' bytes, in that order, and a function that registers them.
#   cmake -DNAME=<name> -DFOLDER=<folder> -DOUTPUT=<file.cpp> -P resource-bundle.cmake
# Each entry is named by its path under the folder's parent, so names begin with the folder's own
# name ("theme/gui/icon.png" for gui/icon.png in the folder theme). The folder's bundle-order.txt,
# when present, gives the table order (paths under the folder, one a line) and must name every PNG
# file; otherwise the files go in name order. The function is registerResourceBundle_<name>().
cmake_minimum_required(VERSION 3.25)

foreach(variable NAME FOLDER OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "resource-bundle: ${variable} is not set")
  endif()
endforeach()

get_filename_component(folder_name "${FOLDER}" NAME)
file(GLOB_RECURSE found RELATIVE "${FOLDER}" "${FOLDER}/*.png")
list(SORT found)

set(order_file "${FOLDER}/bundle-order.txt")
if(EXISTS "${order_file}")
  file(STRINGS "${order_file}" files)
  list(FILTER files EXCLUDE REGEX "^[ \t]*$")
  set(unlisted ${found})
  list(REMOVE_ITEM unlisted ${files})
  if(unlisted)
    message(FATAL_ERROR "resource-bundle: ${order_file} does not name ${unlisted}")
  endif()
else()
  set(files ${found})
endif()
list(LENGTH files count)
if(count EQUAL 0)
  message(FATAL_ERROR "resource-bundle: no PNG files in ${FOLDER}")
endif()

set(sizes "")
set(names "")
set(data "")
foreach(file IN LISTS files)
  if(NOT EXISTS "${FOLDER}/${file}")
    message(FATAL_ERROR "resource-bundle: ${FOLDER}/${file} is missing")
  endif()
  file(SIZE "${FOLDER}/${file}" size)
  file(READ "${FOLDER}/${file}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  string(APPEND sizes "    ${size},  // ${file}\n")
  string(APPEND names "    \"${folder_name}/${file}\",\n")
  string(APPEND data "    // ${file}\n    ${hex}\n")
endforeach()

file(WRITE "${OUTPUT}"
"// Made from ${FOLDER} by tools/resource-bundle.cmake at build time.

#include \"resource/ResourceBundle.h\"

namespace {

const int kSizes[${count}] = {
${sizes}};

const char* const kNames[${count}] = {
${names}};

const unsigned char kData[] = {
${data}};

}  // namespace

bool registerResourceBundle_${NAME}() {
  return registerResourceBundle(${count}, kNames, reinterpret_cast<const char*>(kData), kSizes);
}
")
