# Joins the resource module's source and the fixture's into one source at OUTPUT, with the
# files that the module's RCDATA, ICON and BITMAP lines name made absolute, since the joined
# source lives elsewhere.
file(READ ${MODULE} module)
get_filename_component(folder ${MODULE} DIRECTORY)
string(REGEX REPLACE "\n((RCDATA|ICON|BITMAP)[^\n]* )([^ \n/][^ \n]*)" "\n\\1${folder}/\\3" module
       "${module}")
file(READ ${FIXTURE} fixture)
file(WRITE ${OUTPUT} "${module}\n${fixture}")
