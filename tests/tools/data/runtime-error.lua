error("stopped")
