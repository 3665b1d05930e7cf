-- A package that returns nothing: require gives true for it.
silentLoaded = true
