-- Rotates over the requests of BENCH_KIND (static, display, update) for the accounts in BENCH_IDS
-- ("id:token" each, the token that account's device holds) and prints one summary line at the end.
local kind = os.getenv("BENCH_KIND")
local path = os.getenv("BENCH_PATH")
local requests = {}
local at = 0

function init(args)
  local accounts = {}
  for id, token in string.gmatch(os.getenv("BENCH_IDS") or "", "(%d+):(%x+)") do
    accounts[#accounts + 1] = { id = id, auth = "Bearer " .. token }
  end
  if kind == "display" then
    for _, a in ipairs(accounts) do
      requests[#requests + 1] = wrk.format("GET", path .. "display/" .. a.id, { ["Authorization"] = a.auth })
    end
  elseif kind == "update" then
    for _, a in ipairs(accounts) do
      local headers = { ["Content-Type"] = "application/json", ["Accept"] = "application/json", ["Authorization"] = a.auth }
      -- A total far ahead of the server's: each upload credits what real time allows, mostly 0.
      local body = '{"id":' .. a.id .. ',"time_played":1000000,"total_cash":0.001}'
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
