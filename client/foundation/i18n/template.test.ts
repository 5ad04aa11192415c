import { describe, expect, it } from 'vitest';
import { fillTemplate } from './template';

describe('fillTemplate', () => {
  it.each([
    ['plain text', 'Ready', {}, 'Ready'],
    ['one placeholder', '{name} is typing...', { name: 'Ada' }, 'Ada is typing...'],
    ['numbers become text', '{count} members', { count: 12 }, '12 members'],
    ['repeated placeholder', '{a}-{a}', { a: 'x' }, 'x-x'],
    ['missing reads empty', 'Hi {name}!', {}, 'Hi !'],
    ['underscore and digits', '{user_1}', { user_1: 'u' }, 'u'],
    ['value is not re-read as a template', '{a}', { a: '{b}', b: 'no' }, '{b}'],
    ['optional part given', 'Updating{version? · v{version}}', { version: '1.2.0' }, 'Updating · v1.2.0'],
    ['optional part missing', 'Updating{version? · v{version}}', {}, 'Updating'],
    ['optional part empty text', 'Updating{version? · v{version}}', { version: '' }, 'Updating'],
    ['optional with otherwise', 'Uses: {used}{max? / {max}| / unlimited}', { used: 3, max: 10 }, 'Uses: 3 / 10'],
    ['otherwise branch', 'Uses: {used}{max? / {max}| / unlimited}', { used: 3, max: null }, 'Uses: 3 / unlimited'],
    ['zero counts as given', 'Uses: {used}{max? / {max}| / unlimited}', { used: 0, max: 0 }, 'Uses: 0 / 0'],
    ['unbalanced optional kept as written', 'Odd {x? tail', { x: 1 }, 'Odd {x? tail'],
    ['stray brace kept', 'a { b } c', {}, 'a { b } c'],
  ])('%s', (_name, text, params, expected) => {
    expect(fillTemplate(text, params)).toBe(expected);
  });

  it('asks for defaults of missing parameters only', () => {
    const asked: string[] = [];
    const text = fillTemplate('{a} {b}', { a: 'x' }, (name) => {
      asked.push(name);
      return '?';
    });
    expect(text).toBe('x ?');
    expect(asked).toEqual(['b']);
  });
});
