/*
 * Builds the Lua texts that change and read the shared rosters. A script that changes rosters is
 * the prelude with its own body appended, so its own arguments start at ARGV[3]; the snapshot
 * stands alone and takes just the prefix. store and drop write the roster first and then publish
 * under the next version number, so one call to either is one numbered change. An entry with an
 * empty session_id is admitted but not yet confirmed, and the scripts decide by that.
 */
#include "voice/redis_roster_scripts.hpp"

#include <string_view>

namespace murmika::voice::redis_roster_scripts {

namespace {

// Shared by the scripts that change rosters: keys, storing an entry, removing one, and
// publishing each change with the next change number.
constexpr std::string_view kPrelude = R"lua(
local p = ARGV[1]
local lifetime = ARGV[2]
local function room_key(room) return p .. 'room:' .. room end
local function publish(body)
  body.v = redis.call('INCR', p .. 'version')
  redis.call('PUBLISH', p .. 'changes', cjson.encode(body))
end
local function store(e)
  redis.call('HSET', room_key(e.room_id), e.user_id, cjson.encode(e))
  redis.call('PEXPIRE', room_key(e.room_id), lifetime)
  publish({put = e})
end
local function drop(room, user)
  redis.call('HDEL', room_key(room), user)
  if redis.call('HGET', p .. 'users', user) == room then redis.call('HDEL', p .. 'users', user) end
  if redis.call('HLEN', room_key(room)) == 0 then redis.call('SREM', p .. 'rooms', room) end
  publish({del = {user_id = user, room_id = room}})
end
)lua";

// The prelude has to come first, because Lua locals are visible only to the code after them. The
// joined strings are built during static initialization, so static initializers in other files
// must not read them.
std::string with_prelude(std::string_view body) {
    std::string script(kPrelude);
    script += body;
    return script;
}

}  // namespace

// The entry's order is the number of the change that stores it.
const std::string kAdmit = with_prelude(R"lua(
local e = cjson.decode(ARGV[3])
local replaced = false
local old = redis.call('HGET', p .. 'users', e.user_id)
if old then
  local text = redis.call('HGET', room_key(old), e.user_id)
  if text then
    replaced = text
    local r = cjson.decode(text)
    if e.session_id == '' and r.room_id == e.room_id then e.session_id = r.session_id end
    redis.call('HDEL', room_key(old), e.user_id)
    if redis.call('HLEN', room_key(old)) == 0 then redis.call('SREM', p .. 'rooms', old) end
  end
end
e.order = tonumber(redis.call('GET', p .. 'version') or '0') + 1
redis.call('HSET', p .. 'users', e.user_id, e.room_id)
redis.call('SADD', p .. 'rooms', e.room_id)
store(e)
return replaced
)lua");

// A repeat of the stored session returns before store and uses up no change number. Going from ''
// to 'S1' answers the entry; going from 'S1' to 'S2' is stored and published but answers nil,
// since the entry was visible already.
const std::string kConfirm = with_prelude(R"lua(
local text = redis.call('HGET', room_key(ARGV[3]), ARGV[4])
if not text then return false end
local e = cjson.decode(text)
if e.session_id == ARGV[5] then return false end
local was_visible = e.session_id ~= ''
e.session_id = ARGV[5]
store(e)
if was_visible then return false end
return cjson.encode(e)
)lua");

// In "session" mode a late departure of S1 cannot remove an entry that now belongs to S2, nor one
// still unconfirmed.
const std::string kDepart = with_prelude(R"lua(
local text = redis.call('HGET', room_key(ARGV[3]), ARGV[4])
if not text then return false end
if ARGV[6] == 'session' then
  local e = cjson.decode(text)
  if e.session_id == '' or e.session_id ~= ARGV[5] then return false end
end
drop(ARGV[3], ARGV[4])
return text
)lua");

// HGETALL answers a flat list of field, value, field, value, hence the step of 2. With a cutoff of
// 70000 an unconfirmed entry admitted at 69999 goes and one at 70000 stays. Rooms that still have
// entries get their lifetime renewed at the end.
const std::string kExpire = with_prelude(R"lua(
local cutoff = tonumber(ARGV[3])
local out = {}
for _, room in ipairs(redis.call('SMEMBERS', p .. 'rooms')) do
  local fields = redis.call('HGETALL', room_key(room))
  if #fields == 0 then redis.call('SREM', p .. 'rooms', room) end
  for i = 1, #fields, 2 do
    local e = cjson.decode(fields[i + 1])
    if e.session_id == '' and e.admitted_at_ms < cutoff then
      drop(room, fields[i])
      out[#out + 1] = fields[i + 1]
    end
  end
  if redis.call('EXISTS', room_key(room)) == 1 then redis.call('PEXPIRE', room_key(room), lifetime) end
end
return out
)lua");

// The caller names only the user; the room comes from the users hash. Nothing is stored or
// published when the user has no room or no entry in it.
const std::string kSetCanPublish = with_prelude(R"lua(
local room = redis.call('HGET', p .. 'users', ARGV[3])
if not room then return false end
local text = redis.call('HGET', room_key(room), ARGV[3])
if not text then return false end
local e = cjson.decode(text)
e.can_publish = ARGV[4] == '1'
e.can_share_screen = ARGV[5] == '1'
store(e)
return 1
)lua");

// The version is read in the same script as the entries, so they match exactly that number. It is
// '0' before the first change.
const std::string kSnapshot = R"lua(
local p = ARGV[1]
local out = {redis.call('GET', p .. 'version') or '0'}
for _, room in ipairs(redis.call('SMEMBERS', p .. 'rooms')) do
  for _, text in ipairs(redis.call('HVALS', p .. 'room:' .. room)) do out[#out + 1] = text end
end
return out
)lua";

}  // namespace murmika::voice::redis_roster_scripts
