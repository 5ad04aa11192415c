import { describe, expect, it } from 'vitest';
import type { Friend, Server, ServerMember } from '../../account/records';
import { contactStatus, sharedServerLabel, sharedServersOf, sortContacts } from './contacts';

const friend = (displayName: string, status: string): Friend =>
  ({ userId: displayName, username: displayName, displayName, status }) as Friend;
const server = (id: string, name: string) => ({ id, name, memberCount: 3 }) as Server;
const member = (userId: string) => ({ userId }) as ServerMember;

describe('contacts', () => {
  it('orders by presence, then name, with unknown presence as offline', () => {
    const sorted = sortContacts(
      [
        friend('zeki', 'online'),
        friend('Ayla', 'offline'),
        friend('can', 'away'),
        friend('Berk', 'dnd'),
        friend('ali', 'online'),
      ],
      'en',
    );
    expect(sorted.map((entry) => entry.displayName)).toEqual(['ali', 'zeki', 'Berk', 'Ayla', 'can']);
    expect(contactStatus('invisible')).toBe('offline');
  });

  it.each([
    [[], 'Ortak sunucu yok'],
    [['Alfa'], 'Alfa'],
    [['Alfa', 'Beta'], 'Alfa ve Beta'],
    [['Alfa', 'Beta', 'Gama'], 'Alfa, Beta +1'],
    [['Alfa', 'Beta', 'Gama', 'Delta'], 'Alfa, Beta +2'],
  ])('shared-server label of %j', (names, label) => {
    expect(sharedServerLabel(names)).toBe(label);
  });

  it('shares the servers whose loaded member list holds the person, in collation order', () => {
    const servers = [server('s1', 'zebra'), server('s2', 'Çay'), server('s3', 'alpha'), server('s4', 'beta')];
    const members = { s1: [member('p')], s2: [member('p')], s3: [member('p'), member('q')], s4: [member('q')] };
    const shared = sharedServersOf('p', servers, members, 'tr');
    expect(shared.map((entry) => entry.name)).toEqual(['alpha', 'Çay', 'zebra']);
    expect(sharedServerLabel(shared.map((entry) => entry.name))).toBe('alpha, Çay +1');
  });
});
