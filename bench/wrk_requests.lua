-- Rotates over the requests of BENCH_KIND (static, display, update) for the ids in BENCH_IDS and
-- prints one summary line at the end.
local kind = os.getenv("BENCH_KIND")
local path = os.getenv("BENCH_PATH")
local requests = {}
local at = 0

function init(args)
  local ids = {}
  for id in string.gmatch(os.getenv("BENCH_IDS") or "", "%d+") do ids[#ids + 1] = id end
  if kind == "display" then
    for _, id in ipairs(ids) do requests[#requests + 1] = wrk.format("GET", path .. "display/" .. id) end
  elseif kind == "update" then
    local headers = { ["Content-Type"] = "application/json", ["Accept"] = "application/json" }
    for _, id in ipairs(ids) do
      -- A total far ahead of the server's: each upload credits what real time allows, mostly 0.
      local body = '{"id":' .. id .. ',"time_played":1000000,"total_cash":0.001}'
      requests[#requests + 1] = wrk.format("POST", path .. "update?", headers, body)
    end
  else
    requests[1] = wrk.format("GET", path)
  end
end

function request()
  at = at % #requests + 1
  return requests[at]
end

function done(summary, latency, requests)
  local e = summary.errors
  io.write(string.format("BENCH %d %d %d %d %d %d\n", summary.requests, summary.duration,
    latency:percentile(50), latency:percentile(99), e.status,
    e.connect + e.read + e.write + e.timeout))
end
