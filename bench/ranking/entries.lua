-- wrk script: every request is a distinct valid entry, sent as the game
-- sends it, with the check value computed from the moduli in the
-- environment (PASS_M1, PASS_M2, PASS_M3) and the path prefix in PREFIX.
local m1 = tonumber(os.getenv("PASS_M1"))
local m2 = tonumber(os.getenv("PASS_M2"))
local m3 = tonumber(os.getenv("PASS_M3"))
local prefix = os.getenv("PREFIX") or "/r/"
local run = os.getenv("RUN_ID") or "0"

-- With RATE (entries a second in all) and CONNECTIONS set, each connection
-- pauses between its requests so that together they offer about RATE: the
-- latency then shows the service at that load rather than at saturation
-- (at saturation, 64 busy connections wait 64 / throughput on average).
local rate = tonumber(os.getenv("RATE") or "")
local connections = tonumber(os.getenv("CONNECTIONS") or "")
if rate and connections then
  local pause = math.max(0, math.floor(connections * 1000 / rate) - 1)
  function delay()
    return pause
  end
end

local threads = 0
function setup(thread)
  threads = threads + 1
  thread:set("tid", threads)
end

local n = 0
function request()
  n = n + 1
  local mode = n % 4                       -- game mode 0..3, sent as 1..4
  local score = 1000 + (n * 7) % 30000     -- below every mode's cap
  local a = score % m1 + mode
  local b = score % m2 + mode
  local pass = (a * b) % m3
  local path = string.format(
    "%s%d/ranking.cgi?command=entry&name=bench%d&score=%d&pass_s=%d&comment=r%st%dn%d[*]",
    prefix, mode + 1, tid, score, pass, run, tid, n)
  return wrk.format("GET", path)
end
