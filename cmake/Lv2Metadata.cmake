# Corrects the Turtle files JUCE's LV2 helper writes into the bundle, right after it writes
# them: the type list's values, the plug-in's class, units, and the statements the LV2 schemas
# reject. Run as
#   cmake -DBUNDLE=<dir of the .lv2 bundle> -DURI=<plug-in URI> -P Lv2Metadata.cmake
# Every edit matches only text as JUCE writes it, and no edit matches its own result, so a
# second run changes nothing, and lines other build steps add to the files are left alone.

cmake_minimum_required(VERSION 3.22)

if(NOT BUNDLE OR NOT URI)
  message(FATAL_ERROR "Lv2Metadata.cmake needs -DBUNDLE=... and -DURI=...")
endif()

# Units as LV2 names them, by parameter id.
set(units_predelay ms)
set(units_decay s)
set(units_lowcut hz)
set(units_highcut hz)
foreach(id size early mod width mix)
  set(units_${id} pc)
endforeach()

function(replace_in text_var from to)
  string(REPLACE "${from}" "${to}" text "${${text_var}}")
  set(${text_var} "${text}" PARENT_SCOPE)
endfunction()

# Finds the first span of the text in text_var that starts with start_marker and ends with the
# first end_marker after it: before_var gets the text before the span, span_var the span with
# both markers, after_var the rest. found_var is false (and nothing else set) when either
# marker is missing.
function(next_span text_var start_marker end_marker before_var span_var after_var found_var)
  set(${found_var} FALSE PARENT_SCOPE)
  string(FIND "${${text_var}}" "${start_marker}" start)
  if(start EQUAL -1)
    return()
  endif()
  string(SUBSTRING "${${text_var}}" 0 ${start} before)
  string(SUBSTRING "${${text_var}}" ${start} -1 rest)
  string(FIND "${rest}" "${end_marker}" end)
  if(end EQUAL -1)
    return()
  endif()
  string(LENGTH "${end_marker}" end_length)
  math(EXPR end "${end} + ${end_length}")
  string(SUBSTRING "${rest}" 0 ${end} span)
  string(SUBSTRING "${rest}" ${end} -1 after)
  set(${before_var} "${before}" PARENT_SCOPE)
  set(${span_var} "${span}" PARENT_SCOPE)
  set(${after_var} "${after}" PARENT_SCOPE)
  set(${found_var} TRUE PARENT_SCOPE)
endfunction()

# JUCE writes a choice's scale points as normalised values (0, 0.2 ... 1), but patch:Set and
# the range carry plain values (0 ... 5): the k-th point of a list whose range has one step
# per point gets the value minimum + k.
function(renumber_scale_points text_var)
  set(text "${${text_var}}")
  set(result "")
  while(TRUE)
    next_span(text "\ta lv2:Parameter ;\n" " .\n" before block text found)
    if(NOT found)
      break()
    endif()

    string(REGEX MATCHALL "rdf:value [^ ;]+" values "${block}")
    list(LENGTH values count)
    string(REGEX MATCH "lv2:minimum ([0-9]+)[ \t]*;" have_min "${block}")
    set(minimum "${CMAKE_MATCH_1}")
    string(REGEX MATCH "lv2:maximum ([0-9]+)[ \t]*;" have_max "${block}")
    set(maximum "${CMAKE_MATCH_1}")
    if(count GREATER 2 AND have_min AND have_max)
      math(EXPR steps "${maximum} - ${minimum}")
      math(EXPR last "${count} - 1")
      list(GET values ${last} last_value)
      # Only the normalised form: a renumbered list ends on its maximum, not on 1.
      if(steps EQUAL last AND last_value STREQUAL "rdf:value 1")
        set(renumbered "")
        set(k 0)
        while(TRUE)
          next_span(block "rdf:value " " ;" head old_value rest found)
          if(NOT found)
            break()
          endif()
          set(block " ;${rest}")
          math(EXPR value "${minimum} + ${k}")
          string(APPEND renumbered "${head}rdf:plainvalue ${value}")
          math(EXPR k "${k} + 1")
        endwhile()
        string(APPEND renumbered "${block}")
        string(REPLACE "rdf:plainvalue " "rdf:value " block "${renumbered}")
      endif()
    endif()
    string(APPEND result "${before}${block}")
  endwhile()
  set(${text_var} "${result}${text}" PARENT_SCOPE)
endfunction()

function(rewrite file_name)
  set(path "${BUNDLE}/${file_name}")
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "Lv2Metadata.cmake: JUCE wrote no ${path}")
  endif()
  file(READ "${path}" text)
  set(original "${text}")

  if(file_name STREQUAL "manifest.ttl")
    replace_in(text "<${URI}>\n\ta lv2:Plugin ;" "<${URI}>\n\ta lv2:Plugin , lv2:ReverbPlugin ;")

    # JUCE's presets select a program through a property it never defines; with one unnamed
    # program they only add a blank entry to hosts' preset lists.
    while(TRUE)
      string(FIND "${text}" "<${URI}:Program>" program)
      if(program EQUAL -1)
        break()
      endif()
      string(SUBSTRING "${text}" 0 ${program} head)
      string(FIND "${head}" "\n<${URI}:preset" start REVERSE)
      string(SUBSTRING "${text}" ${program} -1 tail)
      string(FIND "${tail}" "] .\n" end)
      if(start EQUAL -1 OR end EQUAL -1)
        message(FATAL_ERROR "Lv2Metadata.cmake: a JUCE program preset in ${path} is not laid out as expected")
      endif()
      math(EXPR start "${start} + 1")
      math(EXPR end "${program} + ${end} + 4")
      string(SUBSTRING "${text}" 0 ${start} head)
      string(SUBSTRING "${text}" ${end} -1 tail)
      string(REGEX REPLACE "^\n" "" tail "${tail}")
      set(text "${head}${tail}")
    endwhile()
  elseif(file_name STREQUAL "dsp.ttl")
    replace_in(text "<${URI}>\n\tui:ui <${URI}:UI> ;\n\ta lv2:Plugin ;"
                    "<${URI}>\n\tui:ui <${URI}:UI> ;\n\ta lv2:Plugin , lv2:ReverbPlugin , doap:Project ;")
    # Left empty by JUCE (no company web site or e-mail): they would resolve to this file.
    replace_in(text "\t\tfoaf:homepage <> ;\n" "")
    replace_in(text "\t\tfoaf:mbox <> ;\n" "")
    # A port property: the schemas allow it on ports only, and a list of scale points on a
    # parameter already tells hosts to offer a choice.
    replace_in(text "\tlv2:portProperty lv2:enumeration ;\n" "")
    foreach(id predelay decay size early lowcut highcut mod width mix)
      replace_in(text "plug:${id}\n\ta lv2:Parameter ;\n\trdfs:label"
                      "plug:${id}\n\ta lv2:Parameter ;\n\tunits:unit units:${units_${id}} ;\n\trdfs:label")
    endforeach()
    renumber_scale_points(text)
  elseif(file_name STREQUAL "ui.ttl")
    # noUserResize is a feature, not extension data; opts:interface is extension data, not a
    # feature.
    replace_in(text "\t\topts:interface ,\n\t\tui:noUserResize ,\n\t\tui:resize ;"
                    "\t\topts:interface ,\n\t\tui:resize ;")
    replace_in(text "\t\topts:interface ,\n\t\topts:options ;" "\t\topts:options ;")
  endif()

  if(NOT text STREQUAL original)
    file(WRITE "${path}" "${text}")
  endif()
endfunction()

foreach(file_name manifest.ttl dsp.ttl ui.ttl)
  rewrite(${file_name})
endforeach()
