import { afterEach, describe, expect, it } from 'vitest';
import { useAuthStore } from '../../account/session';
import { member, role } from '../testing/communityFactory';
import { mentionLabelsFrom, serverMentionLabels } from '../servers/serverMentionLabels';
import { useServerStore } from '../servers/serverStore';
import { mentionText } from './mentionText';

const ADA = '11111111-1111-1111-1111-111111111111';
const BORA = '22222222-2222-2222-2222-222222222222';
const ME = '33333333-3333-3333-3333-333333333333';
const STRANGER = '44444444-4444-4444-4444-444444444444';
const MODS = '55555555-5555-5555-5555-555555555555';

const labels = mentionLabelsFrom(
  [member(ADA, { displayName: 'Ada', nickname: 'Ada K.' })],
  [role(MODS, 1, { name: 'mods' })],
  {
    members: { other: [member(BORA, { displayName: 'Bora', nickname: 'B' })] },
    self: { id: ME, displayName: 'Me Myself' },
  },
);

afterEach(() => {
  useServerStore.getState().reset();
  useAuthStore.setState({ user: null, isAuthenticated: false });
});

describe('mention text', () => {
  it.each([
    ['a member by nickname', `hi <@${ADA}>!`, 'hi @Ada K.!'],
    ['a role', `<@&${MODS}> look`, '@mods look'],
    ['a user known from another server, by display name', `<@${BORA}>`, '@Bora'],
    ['the signed-in user', `<@${ME}> ping`, '@Me Myself ping'],
    ['an unknown user, as the timeline does', `<@${STRANGER}>`, '@mention'],
    ['a token cut by a shortened preview', `long text <@${ADA.slice(0, 10)}...`, 'long text @...'],
    ['text without tokens', 'plain <b>', 'plain <b>'],
  ])('names %s', (_name, content, expected) => {
    expect(mentionText(content, labels)).toBe(expected);
  });

  it('leaves conversation text as written', () => {
    expect(mentionText(`<@${ADA}>`, null)).toBe(`<@${ADA}>`);
  });

  it('reads the labels of a server from the stores', () => {
    useServerStore.getState().setMembers('s1', [member(ADA, { displayName: 'Ada' })]);
    useAuthStore.setState({ user: { id: ME, username: 'me', displayName: 'Me' } as never, isAuthenticated: true });
    expect(mentionText(`<@${ADA}> <@${ME}>`, serverMentionLabels('s1'))).toBe('@Ada @Me');
  });
});
