# An install's record, kept in the prefix itself so that it outlives the
# build tree: PREFIX/share/doc/bank/installed.txt names the prefix, every
# file that the install put in place and every folder that the first
# install into that prefix made (those that did not exist before it, the
# prefix and the folders above it included). tools/uninstall.sh reads it.
# Each install also puts its prefix last in the list of installs of the
# user who ran it, ${XDG_STATE_HOME:-~/.local/state}/bank/installs (oldest
# first), from which `make uninstall` without PREFIX takes the last one.
#
# Included by the install script (CMakeLists.txt) twice, with
# BANK_RECORD_STEP set: "begin" before any file is installed, to find the
# folders that are not there yet; "end" after the last, to write the record.
# DESTDIR="...": a staged install records its files but no folder and no
# state, since neither is the system's.
#
# A record's lines: "prefix PATH", "file PATH", "folder PATH"; paths are
# absolute, without DESTDIR.

# A relative prefix is taken from the current folder, as the install takes it.
get_filename_component(bank_prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
set(bank_record "${bank_prefix}/share/doc/bank/installed.txt")
set(bank_staged "$ENV{DESTDIR}")

# The folders from FOLDER upwards that do not exist yet, appended to VAR.
# Stops at the first that exists, or at the top.
function(bank_missing_folders folder var)
  set(missing ${${var}})
  while(NOT IS_DIRECTORY "${bank_staged}${folder}")
    list(APPEND missing "${folder}")
    get_filename_component(parent "${folder}" DIRECTORY)
    if(parent STREQUAL folder OR parent STREQUAL "")
      break()
    endif()
    set(folder "${parent}")
  endwhile()
  set(${var} ${missing} PARENT_SCOPE)
endfunction()

if(BANK_RECORD_STEP STREQUAL "begin")
  set(BANK_MADE_FOLDERS "")
  if(bank_staged STREQUAL "")
    foreach(folder IN LISTS BANK_INSTALL_FOLDERS)
      bank_missing_folders("${bank_prefix}/${folder}" BANK_MADE_FOLDERS)
    endforeach()
    # An earlier install into this prefix may have made folders that this
    # one finds: they are still the program's to remove.
    if(EXISTS "${bank_record}")
      file(STRINGS "${bank_record}" earlier REGEX "^folder ")
      foreach(line IN LISTS earlier)
        string(REGEX REPLACE "^folder " "" folder "${line}")
        list(APPEND BANK_MADE_FOLDERS "${folder}")
      endforeach()
    endif()
  endif()
  list(REMOVE_DUPLICATES BANK_MADE_FOLDERS)
elseif(BANK_RECORD_STEP STREQUAL "end")
  set(text "# What the install of bank into this prefix put in place; make uninstall reads it.\n")
  string(APPEND text "prefix ${bank_prefix}\n")
  foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    string(APPEND text "file ${file}\n")
  endforeach()
  string(APPEND text "file ${bank_record}\n")
  list(SORT BANK_MADE_FOLDERS)
  foreach(folder IN LISTS BANK_MADE_FOLDERS)
    string(APPEND text "folder ${folder}\n")
  endforeach()
  message(STATUS "Recording: ${bank_staged}${bank_record}")
  file(WRITE "${bank_staged}${bank_record}" "${text}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${bank_record}")

  # The user's list of installs, this prefix now last.
  if(DEFINED ENV{XDG_STATE_HOME} AND NOT "$ENV{XDG_STATE_HOME}" STREQUAL "")
    set(state "$ENV{XDG_STATE_HOME}/bank")
  elseif(DEFINED ENV{HOME} AND NOT "$ENV{HOME}" STREQUAL "")
    set(state "$ENV{HOME}/.local/state/bank")
  else()
    set(state "")
  endif()
  # A state folder that cannot be written (a HOME of another user's) costs
  # the install nothing but this record: said in one line.
  set(writable 1)
  if(bank_staged STREQUAL "" AND NOT state STREQUAL "")
    execute_process(COMMAND ${CMAKE_COMMAND} -E make_directory "${state}" RESULT_VARIABLE made
                    OUTPUT_QUIET ERROR_QUIET)
    execute_process(COMMAND ${CMAKE_COMMAND} -E touch "${state}/installs" RESULT_VARIABLE touched
                    OUTPUT_QUIET ERROR_QUIET)
    if(NOT made EQUAL 0 OR NOT touched EQUAL 0)
      set(writable 0)
      message(STATUS "bank: cannot write ${state}/installs, so this install is not your last; "
                     "make uninstall PREFIX=${bank_prefix} removes it")
    endif()
  endif()
  if(bank_staged STREQUAL "" AND NOT state STREQUAL "" AND writable)
    set(installs "")
    if(EXISTS "${state}/installs")
      file(STRINGS "${state}/installs" installs)
      list(REMOVE_ITEM installs "${bank_prefix}")
    endif()
    list(APPEND installs "${bank_prefix}")
    list(JOIN installs "\n" installs)
    file(WRITE "${state}/installs" "${installs}\n")
  endif()
endif()
