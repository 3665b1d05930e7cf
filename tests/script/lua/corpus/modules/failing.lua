-- A package whose run fails.
error("failing on purpose")
