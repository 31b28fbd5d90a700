# Copies the default data into a data folder without touching what the user
# made there: a document (index.xml, fav/*.xml, ...) is copied only where no
# file of that name exists yet, so edits, added favourites and recorded
# headlines survive every build. The stylesheets are the program's own and
# are refreshed whenever they differ.
#
#   cmake -DSOURCE=<default data folder> -DDEST=<data folder> -P CopyDefaultData.cmake

if(NOT SOURCE OR NOT DEST)
  message(FATAL_ERROR "CopyDefaultData.cmake needs -DSOURCE=... and -DDEST=...")
endif()

file(GLOB_RECURSE _files LIST_DIRECTORIES false RELATIVE "${SOURCE}" "${SOURCE}/*")
foreach(_file IN LISTS _files)
  set(_to "${DEST}/${_file}")
  get_filename_component(_folder "${_to}" DIRECTORY)
  file(MAKE_DIRECTORY "${_folder}")
  # A link there is the user's (a favourites file kept elsewhere, even one
  # whose target is gone): never written through.
  if(IS_SYMLINK "${_to}")
    continue()
  endif()
  if(_file MATCHES "\\.xsl$")
    file(COPY_FILE "${SOURCE}/${_file}" "${_to}" ONLY_IF_DIFFERENT)
  elseif(NOT EXISTS "${_to}")
    file(COPY_FILE "${SOURCE}/${_file}" "${_to}")
  endif()
endforeach()
