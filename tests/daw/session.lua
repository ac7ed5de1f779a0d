-- The Ardour side of the DAW suite, run by ardour7-lua: ardour_sessions.sh calls it once per
-- step, each time in a fresh Ardour process. Every check prints one line,
-- "varnel12: PASS|FAIL <format> <check>: <detail>", which the driver counts; a step that cannot
-- be carried out exits with status 1.
--
--   create  FORMAT DIR PRESET PRESET_STATE PRESET_LIST   record a test signal, insert the plug-in,
--                                                        pick the preset at once (and on a second
--                                                        track before insertion), move values from
--                                                        Ardour's controls, save
--   reopen  FORMAT DIR PRESET_STATE                      reopen the saved session, save a snapshot,
--                                                        bounce the track through the plug-in
--   compare FORMAT CHECK EXPECTED.wav ACTUAL.wav         residual of a bounce
--   speed   FORMAT DIR INSTANCES SECONDS                 (scripts/ardour-bounce-speed) record
--                                                        SECONDS of the test signal, bounce it
--                                                        through INSTANCES plug-ins in a row
--                                                        three times, print the fastest

local command, format = arg[1], arg[2]
local kinds = { VST3 = ARDOUR.PluginType.VST3, LV2 = ARDOUR.PluginType.LV2 }
local tolerance = 1e-6 -- values cross the hosts as single-precision floats

local function report(ok, check, detail)
	print(string.format("varnel12: %s %s %s: %s", ok and "PASS" or "FAIL", format, check, detail))
end

local function read_file(path)
	local file = assert(io.open(path, "rb"), "cannot read " .. path)
	local text = file:read("a")
	file:close()
	return text
end

local function write_file(path, data)
	local file = assert(io.open(path, "wb"), "cannot write " .. path)
	file:write(data)
	file:close()
end

-- State blocks -------------------------------------------------------------------------------

-- The plug-in's own block ("VC2!", length, XML, zero byte), found inside whatever wraps it.
local function state_block(data)
	local at = data:find("VC2!", 1, true)
	assert(at, "no Varnel-12 state block in the saved state")
	local length = string.unpack("<I4", data, at + 4)
	return data:sub(at, at + 8 + length)
end

local function block_values(block)
	local values = {}
	for id, value in block:gmatch('<PARAM id="([^"]*)" value="([^"]*)"/>') do
		values[id] = tonumber(value)
	end
	return values
end

local function decode(text, alphabet, little_endian)
	local bytes, bits, count = {}, 0, 0
	for char in text:gmatch(".") do
		local digit = alphabet:find(char, 1, true)
		if digit then
			if little_endian then
				bits = bits | ((digit - 1) << count)
			else
				bits = (bits << 6) | (digit - 1)
			end
			count = count + 6
			while count >= 8 do
				count = count - 8
				if little_endian then
					bytes[#bytes + 1] = string.char(bits & 0xff)
					bits = bits >> 8
				else
					bytes[#bytes + 1] = string.char((bits >> count) & 0xff)
				end
			end
		end
	end
	return table.concat(bytes)
end

-- Ardour keeps a VST3's state as standard base64 in the session file, an LV2's in a state
-- folder of its own, where JUCE's LV2 wrapper writes it in JUCE's own base64 ("size.chars").
local function saved_block(dir, snapshot, nth)
	local session, processor = read_file(dir .. "/" .. snapshot .. ".ardour"), nil
	local instances = session:gmatch('<Processor [^>]-name="Varnel%-12".-</Processor>')
	for _ = 1, nth or 1 do
		processor = instances()
	end
	assert(processor, "no Varnel-12 processor in " .. snapshot .. ".ardour")
	if format == "VST3" then
		local chunk = processor:match("<chunk>(.-)</chunk>")
		return state_block(decode(chunk, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", false))
	end
	local id, state_dir = processor:match('^<Processor id="(%d+)"'), processor:match('state%-dir="([^"]+)"')
	local ttl = read_file(dir .. "/plugins/" .. id .. "/" .. state_dir .. "/state.ttl")
	local size, chars = ttl:match('StateString> "(%d+)%.([^"]*)"')
	local data = decode(chars, ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+", true)
	return state_block(data:sub(1, tonumber(size)))
end

-- Values --------------------------------------------------------------------------------------

-- Ardour shows a VST3's values normalised and an LV2's in plain units; compared in plain units.
local plain_maximum = { Tube = 2 }

-- Ardour's control of each parameter, by parameter ID, with its scale from plain values.
local function host_controls(processor)
	local controls, automatable = {}, processor:to_automatable()
	for parameter in automatable:all_automatable_params():iter() do
		local control = automatable:automation_control(parameter, false)
		local name = control:name():match("^property%-.*:(.*)$") or control:name()
		name = name:gsub("_(%x%x)", function(hex) return string.char(tonumber(hex, 16)) end)
		controls[name] = { control = control, scale = control:desc().upper / (plain_maximum[name] or 1) }
	end
	return controls
end

local function host_values(processor)
	local values = {}
	for id, host in pairs(host_controls(processor)) do
		values[id] = host.control:get_value() / host.scale
	end
	return values
end

local ids = { "Power", "Phase", "MicLine", "Tube", "Bias", "Mix", "Bass", "Mid", "Treble", "Input", "Output  " }

-- Empty when the two sets agree on every parameter, else the first differences.
local function differences(actual, expected)
	local found = {}
	for _, id in ipairs(ids) do
		local a, e = actual[id], expected[id]
		if a == nil or e == nil or math.abs(a - e) > tolerance then
			found[#found + 1] = string.format("%s %s (expected %s)", id, tostring(a), tostring(e))
		end
	end
	return table.concat(found, ", ")
end

local function check_values(check, actual, expected, what)
	local wrong = differences(actual, expected)
	report(wrong == "", check, wrong == "" and ("all eleven values " .. what) or wrong)
end

local function write_values(path, values)
	local lines = {}
	for _, id in ipairs(ids) do
		lines[#lines + 1] = string.format("%s=%.9g", id, values[id] or -1)
	end
	write_file(path, table.concat(lines, "\n") .. "\n")
end

local function read_values(path)
	local values = {}
	for id, value in read_file(path):gmatch("([^=\n]+)=([^\n]+)") do
		values[id] = tonumber(value)
	end
	return values
end

-- Audio files ----------------------------------------------------------------------------------

-- 32-bit float WAV (format 3) or extensible float, as Ardour and varnel12-render write them.
local function read_wav(path)
	local data = read_file(path)
	assert(data:sub(1, 4) == "RIFF" and data:sub(9, 12) == "WAVE", path .. " is not a WAV file")
	local at, channels, bits, samples = 13, nil, nil, nil
	while at < #data do
		local id, size = data:sub(at, at + 3), string.unpack("<I4", data, at + 4)
		if id == "fmt " then
			channels, bits = string.unpack("<I2", data, at + 10), string.unpack("<I2", data, at + 22)
		elseif id == "data" then
			assert(bits == 32, path .. " is not 32-bit float")
			samples = {}
			for i = 0, size // 4 - 1 do
				samples[i + 1] = string.unpack("<f", data, at + 8 + 4 * i)
			end
		end
		at = at + 8 + size + (size % 2)
	end
	return { channels = channels, samples = samples }
end

local function write_stereo_wav(path, left, right)
	local frames = math.min(#left, #right)
	local body = {}
	for i = 1, frames do
		body[#body + 1] = string.pack("<ff", left[i], right[i])
	end
	local data = table.concat(body)
	write_file(path, "RIFF" .. string.pack("<I4", 36 + #data) .. "WAVE"
		.. "fmt " .. string.pack("<I4I2I2I4I4I2I2", 16, 3, 2, 48000, 48000 * 8, 8, 32)
		.. "data" .. string.pack("<I4", #data) .. data)
end

-- Sessions -------------------------------------------------------------------------------------

local function start_engine(device)
	local backend = AudioEngine:set_backend("None (Dummy)", "", "")
	assert(backend and not backend:isnil(), "Ardour has no None (Dummy) backend")
	if device then
		backend:set_device_name(device)
	end
	assert(AudioEngine:start(false) == 0, "the None (Dummy) backend does not start")
end

-- The track that plays the test signal through the plug-in, and the plug-in's processor.
local function plugin_track(session)
	local route = session:route_by_name("Signal")
	assert(not route:isnil() and not route:nth_plugin(0):isnil(), "no plug-in on the Signal track")
	return route:to_track(), route:nth_plugin(0)
end

local function new_track(session, name)
	local track
	for added in session:new_audio_track(2, 2, nil, 1, name, -1, ARDOUR.TrackMode.Normal, true):iter() do
		track = added
	end
	return track
end

local function save(session, snapshot)
	session:save_state(snapshot, false, false, false, false, false)
end

-- Ardour keeps a stereo region as two mono files in the session; one stereo file of them.
local function save_region(session, region, path)
	local channels = {}
	for channel = 0, 1 do
		local file = region:source(channel):name()
		channels[channel + 1] = read_wav(session:path() .. "/interchange/" .. session:name() .. "/audiofiles/" .. file).samples
	end
	write_stereo_wav(path, channels[1], channels[2])
end

-- A few seconds of the Dummy backend's swelling sine sweep, recorded on a stereo track: the
-- same audio the plug-in later plays from disk, and the input of the reference render.
local function record_signal(session, dir, seconds)
	local track = new_track(session, "Signal")
	ARDOUR.LuaAPI.usleep(200000)
	track:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
	session:maybe_enable_record(false)
	session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
	ARDOUR.LuaAPI.usleep(math.floor((seconds or 2.5) * 1000000))
	session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
	ARDOUR.LuaAPI.usleep(500000)
	session:disable_record(false, false)
	track:rec_enable_control():set_value(0, PBD.GroupControlDisposition.NoGroup)
	local region
	for recorded in track:playlist():region_list():iter() do
		region = recorded
	end
	assert(region, "nothing was recorded")
	-- Ardour gives a new region short fades; the plug-in is to hear the recording as it is.
	local audio = region:to_audioregion()
	audio:set_fade_in_active(false)
	audio:set_fade_out_active(false)
	save_region(session, region, dir .. "/signal.wav")
	return track
end

local function create(dir, preset, preset_state, preset_list)
	start_engine("Sine Sweep Swell")
	local name = dir:match("([^/]+)$")
	local session = create_session(dir, name, 48000)
	assert(session, "cannot create a session in " .. dir)
	local track = record_signal(session, dir)
	local expected = block_values(state_block(read_file(preset_state)))

	local found = false
	for info in ARDOUR.LuaAPI.list_plugins():iter() do
		found = found or (info.name == "Varnel-12" and info.type == kinds[format])
	end
	report(found, "discovery", found and "a fresh configuration lists Varnel-12" or "Varnel-12 is not listed")

	local processor = ARDOUR.LuaAPI.new_plugin(session, "Varnel-12", kinds[format], "")
	assert(not processor:isnil(), "Ardour cannot instantiate Varnel-12")
	track:add_processor_by_index(processor, 0, nil, true)
	local plugin = processor:to_insert():plugin(0)
	-- Picked the moment it is inserted, as a user does from the plug-in's preset menu.
	local picked = plugin:load_preset(plugin:preset_by_label(preset))
	-- And picked before insertion, as Ardour's plug-in selector offers it, on a second track.
	local first = ARDOUR.LuaAPI.new_plugin(session, "Varnel-12", kinds[format], preset)
	assert(not first:isnil(), "Ardour cannot instantiate Varnel-12 with " .. preset)
	new_track(session, "Preset first"):add_processor_by_index(first, 0, nil, true)
	ARDOUR.LuaAPI.usleep(500000)

	report(processor:signal_latency() == 32, "latency", processor:signal_latency() .. " samples")
	local names, missing = 0, {}
	for label in read_file(preset_list):gmatch("%s*%d+%s+([^\n]+)") do
		names = names + 1
		if not plugin:preset_by_label(label).valid then
			missing[#missing + 1] = label
		end
	end
	report(names == 13 and #missing == 0, "presets",
		#missing == 0 and (names .. " factory presets by name") or ("missing: " .. table.concat(missing, ", ")))

	save(session, name)
	local saved = block_values(saved_block(dir, name))
	write_values(dir .. "/created.values", saved)
	write_file(dir .. "/created.state", saved_block(dir, name))
	if picked then
		check_values("early preset", saved, expected, "saved are " .. preset .. "'s")
	else
		report(false, "early preset", "Ardour refused " .. preset)
	end
	local before = block_values(saved_block(dir, name, 2))
	check_values("early preset picked before insertion", before, expected, "saved are " .. preset .. "'s")

	-- Moved from Ardour's controls, as automation and the generic editor move them: a switch
	-- (typed as a Bool in the LV2 description), the tube choice and a knob.
	local moved = { Power = 0, Tube = 1, Bass = 0.25 }
	local controls = host_controls(first)
	for id, value in pairs(moved) do
		before[id] = value
		controls[id].control:set_value(value * controls[id].scale, PBD.GroupControlDisposition.NoGroup)
	end
	ARDOUR.LuaAPI.usleep(300000)
	save(session, "moved")
	check_values("values moved from Ardour's controls", block_values(saved_block(dir, "moved", 2)), before,
		"saved as Ardour set them")
	check_values("host sees values after the preset", host_values(processor), expected, "shown by Ardour's controls")
	close_session()
end

local function reopen(dir, preset_state)
	start_engine(nil)
	local name = dir:match("([^/]+)$")
	local session = load_session(dir, name)
	assert(session, "cannot reopen " .. dir)
	ARDOUR.LuaAPI.usleep(500000)
	local track, processor = plugin_track(session)
	local expected = block_values(state_block(read_file(preset_state)))
	check_values("host sees values after reopening", host_values(processor), expected, "shown by Ardour's controls")
	save(session, "reopened")
	check_values("session reopen", block_values(saved_block(dir, "reopened")), read_values(dir .. "/created.values"),
		"saved again as they were saved")
	-- Ardour bounces a track in blocks larger than the engine's, through the plug-in.
	local region = track:bounce_range(session:current_start_sample(), session:current_end_sample(),
		ARDOUR.InterThreadInfo(), processor, true, "bounce", false)
	assert(region and not region:isnil(), "Ardour did not bounce the track")
	save_region(session, region, dir .. "/bounce.wav")
	close_session()
end

-- The time Ardour takes to bounce the recorded signal through a row of plug-ins with their
-- default program, as realtime factor per plug-in: the audio's length times the number of
-- plug-ins over the wall-clock time of the fastest of three bounces.
local function speed(dir, instances, seconds)
	start_engine("Sine Sweep Swell")
	local name = dir:match("([^/]+)$")
	local session = create_session(dir, name, 48000)
	assert(session, "cannot create a session in " .. dir)
	local track = record_signal(session, dir, seconds)
	local last
	for i = 1, instances do
		last = ARDOUR.LuaAPI.new_plugin(session, "Varnel-12", kinds[format], "")
		assert(not last:isnil(), "Ardour cannot instantiate Varnel-12")
		track:add_processor_by_index(last, i - 1, nil, true)
	end
	-- Past the start-up tube switch's fade-in.
	ARDOUR.LuaAPI.usleep(1000000)

	local from, to = session:current_start_sample(), session:current_end_sample()
	local fastest
	for _ = 1, 3 do
		local start = ARDOUR.LuaAPI.monotonic_time()
		local region = track:bounce_range(from, to, ARDOUR.InterThreadInfo(), last, true, "speed", false)
		assert(region and not region:isnil(), "Ardour did not bounce the track")
		local elapsed = (ARDOUR.LuaAPI.monotonic_time() - start) / 1e6
		fastest = math.min(fastest or elapsed, elapsed)
	end
	local audio = (to - from) / 48000
	print(string.format("varnel12: SPEED %s %d plug-ins, %.1f s bounced in %.3f s: %.1f x realtime per plug-in",
		format, instances, audio, fastest, audio * instances / fastest))
	close_session()
end

local function compare(check, expected_path, actual_path)
	local expected, bounce = read_wav(expected_path), read_wav(actual_path)
	local n, frame = #expected.samples, function(i) return (i - 1) // expected.channels end
	local signal, error, first, sound = 0, 0, nil, nil
	for i = 1, math.max(n, #bounce.samples) do
		local e, b = expected.samples[i] or 0, bounce.samples[i] or 0
		signal = signal + e * e
		error = error + (e - b) * (e - b)
		first = first or (math.abs(e - b) > 1e-4 and i)
		sound = sound or (b ~= 0 and i)
	end
	local residual = error > 0 and 10 * math.log(signal / error, 10) or math.huge
	local detail = string.format("residual %.1f dB below the signal over %d frames", residual, n // expected.channels)
	if first then
		detail = detail .. string.format(", first difference at frame %d, first sound at frame %d", frame(first), frame(sound or n))
	end
	report(residual >= 90 and bounce.channels == expected.channels and #bounce.samples == n, check, detail)
end

local ok, failure = pcall(function()
	if command == "create" then
		create(arg[3], arg[4], arg[5], arg[6])
	elseif command == "reopen" then
		reopen(arg[3], arg[4])
	elseif command == "compare" then
		compare(arg[3], arg[4], arg[5])
	elseif command == "speed" then
		speed(arg[3], tonumber(arg[4]), tonumber(arg[5]))
	else
		error("unknown command " .. tostring(command))
	end
end)
if not ok then
	print("varnel12: ERROR " .. tostring(failure))
	close_session()
	os.exit(1)
end
