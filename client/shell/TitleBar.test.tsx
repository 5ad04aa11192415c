import { render, screen } from '@testing-library/react';
import { TitleBar } from './TitleBar';

test('shows the product name', () => {
  render(<TitleBar />);
  expect(screen.getByText('Murmika')).toBeTruthy();
});
