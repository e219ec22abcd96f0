# The Python package's tests (pytest over the build's library and kakugen) and its
# offline install into fresh virtual environments. A Python loading a sanitized library
# would need the sanitizer's runtime first, so they run in plain builds only.
if(NOT WIN32 AND NOT ZOP_SANITIZE)
  set(ZOP_PYTHON_DIR ${PROJECT_SOURCE_DIR}/bindings/python)
  add_test(NAME python_package COMMAND bash ${ZOP_PYTHON_DIR}/tests/run.sh)
  add_test(NAME python_install
           COMMAND bash ${ZOP_PYTHON_DIR}/tests/install_test.sh ${PROJECT_SOURCE_DIR}/kakugen.dic)
  # The package's types as a caller's checker sees them: mypy --strict over it, py.typed
  # included.
  add_test(NAME python_types
           COMMAND sh -c "command -v mypy >/dev/null || { echo 'python_types: skipped: mypy is not installed (apt-get install mypy)'; exit 77; }; cd '${ZOP_PYTHON_DIR}' && mypy --strict --cache-dir=/dev/null zop")
  set_tests_properties(python_package python_install python_types PROPERTIES
    SKIP_RETURN_CODE 77
    ENVIRONMENT "ZOP_LIBRARY=$<TARGET_FILE:zop>;ZOPDIC_LIBRARY=$<TARGET_FILE:zopdic_library>;ZOP_KAKUGEN=$<TARGET_FILE:kakugen>;ZOP_ZOPDIC=$<TARGET_FILE:zopdic>;ZOP_SOURCE_DIR=${PROJECT_SOURCE_DIR};PYTHONDONTWRITEBYTECODE=1")
endif()
