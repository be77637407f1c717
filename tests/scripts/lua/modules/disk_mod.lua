return "from disk"
