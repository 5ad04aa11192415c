import { afterEach, expect, it, vi } from 'vitest';
import { useExternalLinkStore } from './externalLinkStore';

afterEach(() => {
  vi.restoreAllMocks();
  useExternalLinkStore.setState({ request: null, opening: false, failed: false });
});

it('accepts only web links and shows the host without www', () => {
  const { requestOpen } = useExternalLinkStore.getState();
  expect(requestOpen('ftp://example.org/file')).toBe(false);
  expect(requestOpen('javascript:alert(1)')).toBe(false);
  expect(requestOpen('https://www.example.org/page', '  ')).toBe(true);
  expect(useExternalLinkStore.getState().request).toEqual({
    url: 'https://www.example.org/page',
    title: null,
    host: 'example.org',
  });
});

it('keeps the dialog with an error when the window is blocked, and closes it on success', async () => {
  const open = vi.spyOn(window, 'open').mockReturnValue(null);
  useExternalLinkStore.getState().requestOpen('https://example.org');
  await useExternalLinkStore.getState().confirm();
  expect(useExternalLinkStore.getState()).toMatchObject({ failed: true, opening: false });
  expect(useExternalLinkStore.getState().request).not.toBeNull();

  const opened = { opener: {}, document: { write: vi.fn(), close: vi.fn() }, location: { replace: vi.fn() } };
  open.mockReturnValue(opened as unknown as Window);
  await useExternalLinkStore.getState().confirm();
  expect(opened.opener).toBeNull();
  expect(opened.location.replace).toHaveBeenCalledWith('https://example.org');
  expect(useExternalLinkStore.getState().request).toBeNull();
});
