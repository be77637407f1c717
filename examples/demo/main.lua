-- Gem Garden: the bramo demo game.
--
-- Walk around the garden, pick up all eight gems and keep away from the slimes.
--
--   arrows or WASD, a controller's d-pad or left stick   walk
--   Enter or Space, a controller's A or Start             play again after a round
--   F2 (controller: Back)                                 save a screenshot, shot_000.png ...
--   F3                                                    save a GIF of the last five seconds
--   Escape, or closing the window                         quit
--
-- Command-line options, read from EXE_ARGS (scripts/run-demo.sh passes them on):
--   --frames N      quit after N frames
--   --shot NAME     with --frames: save a screenshot NAME.png of the last frame
--   --replay MOVES  play these moves instead of reading the keyboard and controllers, for
--                   example "right:30,down+left:12,wait:20,shot:1": button names joined by "+",
--                   ":" and a number of frames, one step after the other ("wait" holds nothing)
--
-- The game only counts frames: nothing it draws depends on the clock, and its random numbers come
-- from a fixed seed, so the same moves always give the same pictures.

---------------------------------------------------------------------------------------------------
-- Settings
---------------------------------------------------------------------------------------------------

local W, H = 160, 120     -- screen size in pixels
local SCALE = 4           -- the window is 4 times larger: 640 x 480
local TILE = 8            -- map cells and sprites are 8 x 8 pixels
local MAP_Y = 16          -- the map starts below the 16-pixel bar at the top

-- Colour numbers of the "sweetie16" palette (palette("sweetie16") installs it in _init).
local NIGHT, PLUM, RED, ORANGE, YELLOW, LIME, GREEN, TEAL = 0, 1, 2, 3, 4, 5, 6, 7
local NAVY, BLUE, SKY, AQUA, WHITE, SILVER, GREY, SLATE = 8, 9, 10, 11, 12, 13, 14, 15

-- Sprite numbers: cells of sprites.png, 8 to a row (see make_assets.py).
local SPR_DOWN, SPR_RIGHT, SPR_UP = 0, 2, 4   -- two walking frames each
local SPR_GEM, SPR_SLIME = 6, 8
local SPR_HEART, SPR_NO_HEART, SPR_FLOWER, SPR_SPARKLE = 10, 11, 12, 13

-- The map: 20 x 13 cells.
--   # stone wall   ~ water   T tree   (these three block the way)
--   . grass   , tall grass   = sand path   * flowers
--   P player start   G a gem   S a slime   (on grass)
local MAP = {
  "####################",
  "#..,,.*.T...~~~~.*.#",
  "#.G.,..=====~~~~.G.#",
  "#...T..=.S..~~~T...#",
  "#..,...=....====...#",
  "#T.....=..G.=..,,..#",
  "#..G..P=====.....T.#",
  "#...,,.......S..G..#",
  "#..T.....~~~.......#",
  "#.G..S...~~~..T..*.#",
  "#...*..G.~~~...,,G.#",
  "#,,..*.....*....*..#",
  "####################",
}

-- The buttons of player 0, one line each: a name, ">", then the inputs that press it.
-- "k:" is a key, "c:" a controller button or stick direction.
local CONTROLS = [[
left>k:left,k:a,c:dpad:left,c:lstick:left
right>k:right,k:d,c:dpad:right,c:lstick:right
up>k:up,k:w,c:dpad:up,c:lstick:up
down>k:down,k:s,c:dpad:down,c:lstick:down
start>k:return,k:space,c:a,c:start
shot>k:f2,c:back
gif>k:f3
quit>k:escape]]

---------------------------------------------------------------------------------------------------
-- Command line
---------------------------------------------------------------------------------------------------

local max_frames, shot_name, replay = nil, nil, nil

-- "right:30,down+left:12" -> {{buttons = {right = true}, frames = 30}, ...}
local function parse_replay(text)
  local steps = {}
  for names, count in text:gmatch("([%a%+]+):(%d+)") do
    local step = {buttons = {}, frames = tonum(count)}
    for name in names:gmatch("%a+") do step.buttons[name] = true end
    add(steps, step)
  end
  return steps
end

-- EXE_ARGS[0] is the program itself; the options follow it.
if EXE_ARGS then
  for i = 1, #EXE_ARGS do
    local arg, value = EXE_ARGS[i], EXE_ARGS[i + 1]
    if arg == "--frames" then max_frames = tonum(value) end
    if arg == "--shot" then shot_name = value end
    if arg == "--replay" and value then replay = parse_replay(value) end
  end
end

---------------------------------------------------------------------------------------------------
-- Input: named buttons, or the replayed moves
---------------------------------------------------------------------------------------------------

local replay_step, replay_left = 0, 0
local held_now, held_before = {}, {}

-- Advances the replay by one frame (once per _update).
local function next_replay_frame()
  held_before = held_now
  held_now = {}
  while replay_left == 0 and replay_step < #replay do
    replay_step = replay_step + 1
    replay_left = replay[replay_step].frames
  end
  if replay_left > 0 then
    held_now = replay[replay_step].buttons
    replay_left = replay_left - 1
  end
end

-- Whether a button is held, and whether it went down in this frame.
local function held(name)
  if replay then return held_now[name] == true end
  return btn(name)
end

local function pressed(name)
  if replay then return held_now[name] == true and not held_before[name] end
  return btnp(name)
end

---------------------------------------------------------------------------------------------------
-- The game's state
---------------------------------------------------------------------------------------------------

local frame = 0
local player, gems, slimes, sparks
local hearts, score, state, state_frames
local toast, toast_frames = "", 0      -- a short message at the bottom of the screen
local want_shot, want_gif = false, false
local has_title_font = false

local function cell(cx, cy)
  local row = MAP[cy + 1]
  if not row or cx < 0 or cx >= #row then return "#" end
  return sub(row, cx + 1, cx + 1)
end

local function solid(px, py)
  local c = cell(flr(px / TILE), flr((py - MAP_Y) / TILE))
  return c == "#" or c == "~" or c == "T"
end

-- Whether a w x h box at (x, y) touches anything solid (its four corners are enough: the box is
-- never larger than a cell).
local function blocked(x, y, w, h)
  return solid(x, y) or solid(x + w - 1, y) or solid(x, y + h - 1) or solid(x + w - 1, y + h - 1)
end

local function new_round()
  srand(2024)   -- a fixed seed: every round plays the same way for the same moves
  player = {x = 0, y = 0, dir = "down", flip = false, walk = 0, hurt = 0}
  gems, slimes, sparks = {}, {}, {}
  hearts, score, state, state_frames = 3, 0, "play", 0
  for cy = 0, #MAP - 1 do
    for cx = 0, #MAP[cy + 1] - 1 do
      local c, x, y = cell(cx, cy), cx * TILE, MAP_Y + cy * TILE
      if c == "P" then player.x, player.y = x + 1, y + 1 end
      if c == "G" then add(gems, {x = x, y = y, phase = irnd(60)}) end
      if c == "S" then add(slimes, {x = x, y = y, dx = 0, dy = 0, wait = 0}) end
    end
  end
end

local function say(text)
  toast, toast_frames = text, 120
end

-- A burst of little stars where a gem was.
local function burst(x, y)
  for i = 1, 10 do
    local angle = i / 10
    add(sparks, {x = x, y = y, dx = cos(angle) * 1.2, dy = sin(angle) * 1.2, life = 20 + irnd(10)})
  end
end

---------------------------------------------------------------------------------------------------
-- Start-up
---------------------------------------------------------------------------------------------------

function _init()
  -- A window 4 times the screen; "resize" lets the player drag it larger, and "intscale" keeps
  -- the pixels square at whole multiples.
  newwin("Gem Garden", W, H, SCALE, "resize", "intscale")
  palette("sweetie16")
  fpslimit(60)

  -- The sprite sheet: PNG colours become the nearest colours of the palette installed above.
  newsrf("sprites.png", "sprites")
  spritesheet("sprites")
  sprgrid(8, 8)
  palt(NIGHT, true)   -- colour 0 is see-through in sprites

  -- A TrueType font for the title, when the game was packed with it. Loading a missing font is an
  -- error that stops the game, so look it up first: file() gives nil for a file that is neither in
  -- data.kwz nor on the disk (and writes a warning). Without it the title uses the default font.
  if file("DejaVuSans-Bold.ttf") then
    has_title_font = newfnt("DejaVuSans-Bold.ttf", 11, "title") ~= ""
  end
  font()   -- back to the default font

  -- Sound effects and the music, which loops on channel 15.
  newsfx("sfx/gem.wav", "gem")
  newsfx("sfx/hurt.wav", "hurt")
  newsfx("sfx/win.wav", "win", 0.8)
  newsfx("sfx/click.wav", "click")
  newmus("music.mp3", "tune", 0.6)
  music("tune", 15, true)

  controls(CONTROLS)

  -- Keep the last 150 frames (every second frame: five seconds) for the GIF key.
  newgif(W, H, 150, 0.03)

  new_round()
end

---------------------------------------------------------------------------------------------------
-- Update: once per frame, before drawing
---------------------------------------------------------------------------------------------------

local function move_player()
  local dx, dy = 0, 0
  if held("left") then dx = dx - 1 end
  if held("right") then dx = dx + 1 end
  if held("up") then dy = dy - 1 end
  if held("down") then dy = dy + 1 end

  -- Each axis on its own, so the player slides along walls.
  if dx ~= 0 and not blocked(player.x + dx, player.y, 6, 6) then player.x = player.x + dx end
  if dy ~= 0 and not blocked(player.x, player.y + dy, 6, 6) then player.y = player.y + dy end

  if dx ~= 0 or dy ~= 0 then
    player.walk = player.walk + 1
    if dy < 0 then player.dir = "up" elseif dy > 0 then player.dir = "down" else player.dir = "side" end
    if dx ~= 0 then player.flip = dx < 0 end   -- the side sprites face right: mirrored for left
  else
    player.walk = 0
  end
end

local function move_slimes()
  for s in all(slimes) do
    s.wait = s.wait - 1
    if s.wait <= 0 then
      -- Pick a new direction (or a rest) for a second or so.
      local dirs = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}}
      local d = rnd(dirs)
      s.dx, s.dy, s.wait = d[1] * 0.5, d[2] * 0.5, 40 + irnd(50)
    end
    if blocked(s.x + s.dx + 1, s.y + s.dy + 3, 6, 5) then
      s.wait = 0
    else
      s.x, s.y = s.x + s.dx, s.y + s.dy
    end
  end
end

local function touches(a, b, reach)
  return abs(a.x - b.x) < reach and abs(a.y - b.y) < reach
end

local function check_hits()
  for g in all(gems) do
    if touches(player, g, 6) then
      del(gems, g)
      score = score + 1
      burst(g.x + 4, g.y + 4)
      sfx("gem")
      if #gems == 0 then
        state, state_frames = "won", 0
        sfx("win")
      end
    end
  end
  if player.hurt > 0 then
    player.hurt = player.hurt - 1
    return
  end
  for s in all(slimes) do
    if touches(player, s, 6) then
      hearts = hearts - 1
      player.hurt = 90   -- a moment of safety, shown by blinking
      sfx("hurt")
      if hearts == 0 then state, state_frames = "over", 0 end
      return
    end
  end
end

function _update()
  frame = frame + 1
  if replay then next_replay_frame() end

  if pressed("quit") then quit() end
  if pressed("shot") then want_shot = true end
  if pressed("gif") then want_gif = true end

  state_frames = state_frames + 1
  if state == "play" then
    move_player()
    move_slimes()
    check_hits()
  elseif state_frames > 30 and pressed("start") then
    new_round()
  end

  for p in all(sparks) do
    p.x, p.y, p.life = p.x + p.dx, p.y + p.dy, p.life - 1
    if p.life <= 0 then del(sparks, p) end
  end
  if toast_frames > 0 then toast_frames = toast_frames - 1 end
end

---------------------------------------------------------------------------------------------------
-- Drawing: the map with shapes and fill patterns, sprites on top, then the text
---------------------------------------------------------------------------------------------------

-- A fill pattern is 16 bits for a 4 x 4 block: bit (y % 4) * 4 + (x % 4) set draws the second
-- colour (the colour's high byte), clear bits the first (its low byte).
local function two(first, second) return first + second * 256 end

local GRASS_DOTS = 0x0401   -- two dots in each 4 x 4 block
local BRICKS = 0x4F1F       -- mortar lines: rows 0 and 2 full, a joint in rows 1 and 3
local WAVES = {0x0C03, 0x0306, 0x030C, 0x0609}   -- ripples that move along

local function draw_grass(x, y)
  fillp(GRASS_DOTS)
  rectfill(x, y, x + 7, y + 7, two(GREEN, TEAL))
end

local function draw_tile(c, x, y)
  if c == "#" then
    fillp(BRICKS)
    rectfill(x, y, x + 7, y + 7, two(GREY, SLATE))
  elseif c == "~" then
    fillp(WAVES[flr(frame / 20) % 4 + 1])
    rectfill(x, y, x + 7, y + 7, two(BLUE, SKY))
  elseif c == "=" then
    fillp(0x8020)
    rectfill(x, y, x + 7, y + 7, two(YELLOW, ORANGE))
  else
    draw_grass(x, y)
    fillp()
    if c == "," then
      line(x + 1, y + 7, x + 2, y + 3, LIME)
      line(x + 5, y + 7, x + 4, y + 2, LIME)
      line(x + 6, y + 7, x + 7, y + 4, LIME)
    elseif c == "*" then
      spr(SPR_FLOWER, x, y)
    end
  end
  fillp()
end

-- Trees are drawn after the ground, so their crowns may reach over the next cells.
local function draw_tree(x, y)
  rectfill(x + 1, y + 7, x + 6, y + 7, TEAL)        -- shadow
  rectfill(x + 3, y + 4, x + 4, y + 7, PLUM)        -- trunk
  circfill(x + 4, y + 2, 4, TEAL)                   -- crown: 9 pixels across
  fillp(0x5A5A)                                     -- checkered: half leaves, half shade
  circfill(x + 4, y + 1, 3, two(GREEN, TEAL))
  fillp()
  circfill(x + 3, y, 1.5, GREEN)
  pset(x + 2, y - 1, LIME)                          -- a bit of light
end

local function draw_map()
  for cy = 0, #MAP - 1 do
    for cx = 0, 19 do
      draw_tile(cell(cx, cy), cx * TILE, MAP_Y + cy * TILE)
    end
  end
  for cy = 0, #MAP - 1 do
    for cx = 0, 19 do
      if cell(cx, cy) == "T" then draw_tree(cx * TILE, MAP_Y + cy * TILE) end
    end
  end
end

local function draw_player()
  -- Blink while hurt: skip every other group of four frames.
  if player.hurt > 0 and flr(player.hurt / 4) % 2 == 1 then return end
  local base = SPR_DOWN
  if player.dir == "side" then base = SPR_RIGHT elseif player.dir == "up" then base = SPR_UP end
  local step = flr(player.walk / 8) % 2
  spr(base + step, player.x - 1, player.y - 2, 1, 1, player.dir == "side" and player.flip)
end

local function draw_things()
  for g in all(gems) do
    local bob = flr(sin((frame + g.phase) / 60) * 1.5)
    local shine = (frame + g.phase) % 90 < 10 and 1 or 0
    spr(SPR_GEM + shine, g.x, g.y + bob)
  end
  for s in all(slimes) do
    spr(SPR_SLIME + flr((frame + s.x) / 15) % 2, s.x, s.y, 1, 1, s.dx < 0)
  end
  draw_player()
  for p in all(sparks) do
    if p.life > 15 then   -- young stars are small crosses, old ones single dots
      line(p.x - 1, p.y, p.x + 1, p.y, WHITE)
      line(p.x, p.y - 1, p.x, p.y + 1, WHITE)
    else
      pset(p.x, p.y, p.life > 8 and AQUA or SKY)
    end
  end
end

-- Text in the title font: its pen y is the baseline of the letters, not their top as in the
-- default font. Returns the x after the text.
local function title_text(text, x, baseline, col)
  if not has_title_font then return print(text, x, baseline - 7, col) end
  font("title")
  print(text, x + 1, baseline + 1, PLUM)   -- a drop shadow
  local after = print(text, x, baseline, col)
  font()
  return after
end

local function title_width(text)
  if not has_title_font then return strwidth(text) end
  font("title")
  local w = strwidth(text)
  font()
  return w
end

local function draw_bar()
  rectfill(0, 0, W - 1, MAP_Y - 1, NAVY)
  line(0, MAP_Y - 1, W - 1, MAP_Y - 1, SLATE)
  title_text("Gem Garden", 4, 12, YELLOW)

  -- Gems found, in the default font (its pen y is the top of the capitals).
  spr(SPR_GEM, 92, 4)
  print(score .. "/8", 102, 5, WHITE)
  for i = 1, 3 do
    spr(i <= hearts and SPR_HEART or SPR_NO_HEART, 126 + (i - 1) * 10, 4)
  end
end

local function draw_banner(title, line1, col)
  -- A panel with a dithered frame.
  fillp(0x5A5A)
  rectfill(12, 40, W - 13, 95, two(NAVY, SLATE))
  fillp()
  rectfill(15, 43, W - 16, 92, NIGHT)
  rect(15, 43, W - 16, 92, col)
  title_text(title, (W - title_width(title)) / 2, 60, col)
  print(line1, (W - strwidth(line1)) / 2, 67, WHITE)
  if flr(frame / 30) % 2 == 0 then
    local again = "Enter: play again"
    print(again, (W - strwidth(again)) / 2, 80, SILVER)
  end
end

local function draw_toast()
  if toast_frames == 0 then return end
  local w = strwidth(toast)
  rectfill(0, H - 11, w + 5, H - 1, NIGHT)
  print(toast, 3, H - 9, AQUA)
end

function _draw()
  cls(NIGHT)
  draw_map()
  draw_things()
  draw_bar()
  if state == "won" then
    draw_banner("You win!", "All 8 gems found.", YELLOW)
  elseif state == "over" then
    draw_banner("Game over", score .. " of 8 gems found.", ORANGE)
  end

  -- Screenshots and GIF frames copy the screen as drawn so far, so they come before the message.
  if want_shot then
    want_shot = false
    local name = namefind("shot_", ".png")
    srfshot(name, SCALE)
    sfx("click")
    say("saved " .. name)
  end
  if frame % 2 == 0 then gifframe() end
  if want_gif then
    want_gif = false
    local name = namefind("clip_", ".gif")
    endgif(name, 2)
    sfx("click")
    say("saved " .. name)
  end
  draw_toast()

  -- The end of a run with --frames: the last picture, then quit after this frame.
  if max_frames and frame >= max_frames then
    if shot_name then srfshot(shot_name, SCALE) end
    quit()
  end
end
