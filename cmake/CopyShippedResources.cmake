# Copies the shipped files of resources/ into the build's resources folder; the language
# fragments are only the source of Language.txt and are not shipped.
file(COPY ${SOURCE}/ DESTINATION ${TARGET} PATTERN "language" EXCLUDE)
