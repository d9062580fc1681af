# Writes the AppStream metainfo from its template. The project's addresses
# are given by whoever builds the package, as the repository names none:
# each one given adds its lines, and none is made up.
#
#   SORAMIKA_HOMEPAGE_URL         <url type="homepage">
#   SORAMIKA_BUGTRACKER_URL       <url type="bugtracker">
#   SORAMIKA_SCREENSHOT_BASE_URL  the folder that serves docs/'s screenshots:
#                                 one <screenshot> each, at its own size
#
# Included by packaging/CMakeLists.txt, or run as a script (the install test
# writes the metainfo with every address):
#   cmake -DTEMPLATE=... -DOUTPUT=... -DDOCS=... -DSORAMIKA_APP_ID=...
#         -DPROJECT_VERSION=... -DSORAMIKA_RELEASE_DATE=... [-DSORAMIKA_..._URL=...]
#         -P Metainfo.cmake

# The screenshots of docs/, the first the default, with their captions.
set(SORAMIKA_SCREENSHOTS
    "screenshot-picture.png|A warp picture with the controller dialog|「わ～ぷ」画像と「こんとろーら」"
    "screenshot-start.png|At the start: the controller with the five parameters|起動したところ: 五つの設定"
    "screenshot-drawing.png|Drawing, with the progress in the waiting window|描画中の「待ってね」"
    "screenshot-error.png|A value that is no number, reported|数でない値の知らせ"
    "screenshot-save.png|Saving the picture as a bitmap|ビットマップで保存")

# The width and height of a PNG file, from its header.
function(soramika_png_size file out_width out_height)
  file(READ ${file} header OFFSET 16 LIMIT 8 HEX)
  string(SUBSTRING ${header} 0 8 width)
  string(SUBSTRING ${header} 8 8 height)
  math(EXPR width "0x${width}")
  math(EXPR height "0x${height}")
  set(${out_width} ${width} PARENT_SCOPE)
  set(${out_height} ${height} PARENT_SCOPE)
endfunction()

# The package's description, one text for the metainfo and the Debian
# package: description.txt, its paragraphs apart by an empty line.
set(SORAMIKA_DESCRIPTION_FILE ${CMAKE_CURRENT_LIST_DIR}/description.txt)

# Its paragraphs, each on one line, as a list.
function(soramika_description_paragraphs out)
  file(READ ${SORAMIKA_DESCRIPTION_FILE} text)
  string(STRIP "${text}" text)
  # A ";" of the text would cut a paragraph as a list's separator: it
  # stands as @SEMICOLON@ until the caller has the list.
  string(REPLACE ";" "@SEMICOLON@" text "${text}")
  string(REGEX REPLACE "\n\n+" ";" paragraphs "${text}")
  set(result "")
  foreach(paragraph IN LISTS paragraphs)
    string(REPLACE "\n" " " paragraph "${paragraph}")
    list(APPEND result "${paragraph}")
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

function(soramika_write_metainfo template output docs)
  set(urls "")
  if(SORAMIKA_HOMEPAGE_URL)
    string(APPEND urls "  <url type=\"homepage\">${SORAMIKA_HOMEPAGE_URL}</url>\n")
  endif()
  if(SORAMIKA_BUGTRACKER_URL)
    string(APPEND urls "  <url type=\"bugtracker\">${SORAMIKA_BUGTRACKER_URL}</url>\n")
  endif()
  set(screenshots "")
  if(SORAMIKA_SCREENSHOT_BASE_URL)
    string(REGEX REPLACE "/+$" "" base "${SORAMIKA_SCREENSHOT_BASE_URL}")
    string(APPEND screenshots "  <screenshots>\n")
    set(kind " type=\"default\"")
    foreach(shot IN LISTS SORAMIKA_SCREENSHOTS)
      string(REPLACE "|" ";" parts "${shot}")
      list(GET parts 0 name)
      list(GET parts 1 caption)
      list(GET parts 2 caption_ja)
      soramika_png_size(${docs}/${name} width height)
      string(APPEND screenshots
             "    <screenshot${kind}>\n"
             "      <caption>${caption}</caption>\n"
             "      <caption xml:lang=\"ja\">${caption_ja}</caption>\n"
             "      <image type=\"source\" width=\"${width}\" height=\"${height}\">${base}/${name}</image>\n"
             "    </screenshot>\n")
      set(kind "")
    endforeach()
    string(APPEND screenshots "  </screenshots>\n")
  endif()
  soramika_description_paragraphs(paragraphs)
  set(description "")
  foreach(paragraph IN LISTS paragraphs)
    string(REPLACE "@SEMICOLON@" ";" paragraph "${paragraph}")
    string(REPLACE "&" "&amp;" paragraph "${paragraph}")
    string(REPLACE "<" "&lt;" paragraph "${paragraph}")
    string(APPEND description "    <p>${paragraph}</p>\n")
  endforeach()
  set(SORAMIKA_METAINFO_DESCRIPTION "${description}")
  set(SORAMIKA_METAINFO_URLS "${urls}")
  set(SORAMIKA_METAINFO_SCREENSHOTS "${screenshots}")
  configure_file(${template} ${output} @ONLY)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  soramika_write_metainfo(${TEMPLATE} ${OUTPUT} ${DOCS})
endif()
