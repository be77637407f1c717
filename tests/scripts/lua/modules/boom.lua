local function explode()
  error("module exploded")
end
explode()
