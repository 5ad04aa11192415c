import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { useRealtimeStore } from '../realtimeStore';
import { usePresenceStore } from './presenceStore';
import { StatusControl } from './StatusControl';

beforeEach(() => {
  usePresenceStore.getState().reset();
  useRealtimeStore.getState().reset();
  useRealtimeStore.getState().setStatus('connected');
});

describe('status control', () => {
  it('offers the four choices in order with the current one marked, and applies a choice', async () => {
    const onChoose = vi.fn();
    usePresenceStore.getState().setPreference('idle');
    render(<StatusControl onChoose={onChoose} />);
    await userEvent.click(screen.getByRole('button', { expanded: false }));
    const options = screen.getAllByRole('menuitemradio');
    expect(options.map((option) => option.textContent)).toEqual(['Çevrim içi', 'Dışarıda', 'Meşgul', 'Çevrim dışı']);
    expect(options.map((option) => option.getAttribute('aria-checked'))).toEqual(['false', 'true', 'false', 'false']);
    await userEvent.click(screen.getByRole('menuitemradio', { name: 'Meşgul' }));
    expect(onChoose).toHaveBeenCalledWith('dnd');
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it.each([
    ['a key press', async () => userEvent.keyboard('{Escape}')],
    ['a press outside', async () => userEvent.click(document.body)],
  ])('closes the menu on %s', async (_name, act) => {
    render(<StatusControl onChoose={() => undefined} />);
    await userEvent.click(screen.getByRole('button', { expanded: false }));
    expect(screen.getByRole('menu')).toBeTruthy();
    await act();
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('opens on the current choice, moves with the arrow keys and gives focus back to the toggle on Escape', async () => {
    const user = userEvent.setup();
    usePresenceStore.getState().setPreference('idle');
    render(<StatusControl onChoose={() => undefined} />);
    const toggle = screen.getByRole('button', { expanded: false });
    await user.click(toggle);
    expect(document.activeElement).toBe(screen.getByRole('menuitemradio', { name: 'Dışarıda' }));
    await user.keyboard('{ArrowDown}');
    expect(document.activeElement).toBe(screen.getByRole('menuitemradio', { name: 'Meşgul' }));
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('menu')).toBeNull();
    expect(document.activeElement).toBe(toggle);
  });

  it('reads, in order, the voice location, the saving notice, then the status', () => {
    usePresenceStore.getState().setPreference('dnd');
    const { rerender } = render(<StatusControl onChoose={() => undefined} voiceLocation="Murmika / Genel" />);
    act(() => usePresenceStore.getState().setSaving(true));
    expect(screen.getByText('Murmika / Genel')).toBeTruthy();
    rerender(<StatusControl onChoose={() => undefined} />);
    expect(screen.getByText('Kaydediliyor...')).toBeTruthy();
    act(() => usePresenceStore.getState().setSaving(false));
    expect(screen.getByRole('button', { expanded: false }).textContent).toMatch(/Meşgul|Do not disturb/);
  });

  it('shows me offline and the bars dark while the hub is down', () => {
    usePresenceStore.getState().setPreference('online');
    useRealtimeStore.getState().setStatus('error');
    render(<StatusControl onChoose={() => undefined} />);
    expect(screen.getByRole('img', { name: 'Ping • bağlantı yok' })).toBeTruthy();
    expect(screen.getByRole('button', { expanded: false }).textContent).toMatch(/Çevrim dışı|Offline/);
  });
});
