import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { render, screen, within } from '@testing-library/react';
import { Dialog } from '../overlays/Dialog';
import userEvent from '@testing-library/user-event';
import { act } from 'react';
import { ToastStack } from './ToastStack';
import { TOAST_LIFETIME_MS, useToastStore } from './toastStore';

beforeEach(() => {
  vi.useFakeTimers();
  useToastStore.setState({ toasts: [] });
});
afterEach(() => vi.useRealTimers());

it('removes each toast 4 seconds after it was added, whatever came after it', () => {
  const { success, error } = useToastStore.getState();
  success('first');
  vi.advanceTimersByTime(3000);
  error('second');
  vi.advanceTimersByTime(TOAST_LIFETIME_MS - 3000 - 1);
  expect(useToastStore.getState().toasts.map((toast) => toast.message)).toEqual(['first', 'second']);
  vi.advanceTimersByTime(1);
  expect(useToastStore.getState().toasts.map((toast) => toast.message)).toEqual(['second']);
  vi.advanceTimersByTime(3000);
  expect(useToastStore.getState().toasts).toEqual([]);
});

it('shows markers and removes a toast on click', async () => {
  vi.useRealTimers();
  render(<ToastStack />);
  act(() => {
    useToastStore.getState().success('Saved');
    useToastStore.getState().error('Failed');
    useToastStore.getState().info('Note');
  });
  expect(screen.getByRole('alert').textContent).toBe('!Failed');
  expect(screen.getAllByRole('status').map((node) => node.textContent)).toEqual(['OKSaved', 'iNote']);
  await userEvent.click(screen.getByRole('alert'));
  expect(screen.queryByRole('alert')).toBeNull();
});

it('runs the chosen action of an actionable toast once and removes it', async () => {
  vi.useRealTimers();
  const join = vi.fn();
  const decline = vi.fn();
  render(<ToastStack />);
  act(() => {
    useToastStore.getState().info('Ada is calling', [
      { label: 'Join', run: join },
      { label: 'Decline', run: decline },
    ]);
  });
  const ring = screen.getByRole('group', { name: 'Ada is calling' });
  expect(ring.textContent).toContain('Ada is calling');
  await userEvent.click(screen.getByRole('button', { name: 'Join' }));
  expect(join).toHaveBeenCalledTimes(1);
  expect(decline).not.toHaveBeenCalled();
  expect(screen.queryByRole('group', { name: 'Ada is calling' })).toBeNull();
});

it('gives each notice a named dismiss button that stays usable while a dialog is open', async () => {
  vi.useRealTimers();
  render(
    <>
      <ToastStack />
      <Dialog title="Settings" onClose={() => undefined} />
    </>,
  );
  act(() => useToastStore.getState().error('Avatar could not be uploaded'));
  const alert = screen.getByRole('alert');
  expect(alert.textContent).toBe('!Avatar could not be uploaded');
  const dismiss = within(alert).getByRole('button', { name: 'Dismiss notice' });
  expect(dismiss.closest('[inert]')).toBeNull();
  await userEvent.click(dismiss);
  expect(screen.queryByRole('alert')).toBeNull();
});
