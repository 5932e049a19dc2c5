-- The region of each state of the demo: the DMA takes entries by state only
-- from states whose region is known.
UPDATE korvo_mat.estado
   SET codigo_regiao_uf = CASE uf WHEN 'BA' THEN 'NE' WHEN 'PA' THEN 'N' WHEN 'GO' THEN 'CO' WHEN 'MS' THEN 'CO'
                                  WHEN 'PR' THEN 'S' WHEN 'SC' THEN 'S' ELSE 'SE' END
 WHERE codigo_regiao_uf IS NULL AND uf IN ('BA', 'PA', 'GO', 'MS', 'PR', 'SC', 'SP', 'RJ', 'MG');
