# The time that the release archive's files carry: midnight UTC of the day that CHANGELOG.md gives
# the version in its heading ("## 1.0.0 - 2026-12-23", maybe followed by " (commit 5480379636f6)").
# It is taken from the tree, not from its history, so that a clone and an unpacked source archive
# of one version give the same archive.

# Sets out_var to the seconds since 1970 of version's date in changelog, or to "" and error_var
# to the reason. Only the version's own heading counts, so "## Unreleased" above it is skipped.
function(release_epoch changelog version out_var error_var)
  set(${out_var} "" PARENT_SCOPE)
  if(NOT EXISTS "${changelog}")
    set(${error_var} "${changelog} does not exist" PARENT_SCOPE)
    return()
  endif()
  file(STRINGS "${changelog}" headings REGEX "^## ")
  string(REPLACE "." "\\." version_pattern "${version}")
  set(found "")
  foreach(heading IN LISTS headings)
    if(heading MATCHES "^## ${version_pattern}( |$)")
      set(found "${heading}")
      break()
    endif()
  endforeach()
  if(NOT found)
    set(${error_var} "${changelog} has no heading for ${version} (\"## ${version} - YYYY-MM-DD\")"
        PARENT_SCOPE)
    return()
  endif()
  set(date_pattern "([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])")
  if(NOT found MATCHES "^## ${version_pattern} - ${date_pattern}( \\(commit [0-9a-f]+\\))?$")
    set(${error_var} "${changelog} gives ${version} no date: its heading is \"${found}\", \
not \"## ${version} - YYYY-MM-DD\"" PARENT_SCOPE)
    return()
  endif()
  set(date ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3})
  list(JOIN date "-" date_text)
  # Read as decimal: a leading zero makes no octal number here.
  list(GET date 0 year)
  list(GET date 1 month)
  list(GET date 2 day)
  math(EXPR month "1${month} - 100")
  math(EXPR day "1${day} - 100")
  if(month LESS 1 OR month GREATER 12 OR day LESS 1 OR day GREATER 31)
    set(${error_var} "${changelog} gives ${version} the date ${date_text}, which is no day"
        PARENT_SCOPE)
    return()
  endif()
  # Days since 1970-01-01 of a day of the proleptic Gregorian calendar, counting years from March
  # so that the leap day falls last.
  set(y ${year})
  if(month LESS_EQUAL 2)
    math(EXPR y "${year} - 1")
  endif()
  math(EXPR era "${y} / 400")
  math(EXPR year_of_era "${y} - ${era} * 400")
  math(EXPR month_from_march "(${month} + 9) % 12")
  math(EXPR day_of_year "(153 * ${month_from_march} + 2) / 5 + ${day} - 1")
  math(EXPR day_of_era
       "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
  math(EXPR epoch "${days} * 86400")
  set(${out_var} ${epoch} PARENT_SCOPE)
endfunction()
